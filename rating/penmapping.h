#pragma once

#include <QPoint>
#include <QSize>

// Where a pen sample lands on the second screen, in that screen's own coordinates.
struct PenRanges
{
    int xMax = 43400;
    int yMax = 27200;
};

// The ranges the pad reported; a range it could not tell (result -1) or one whose maximum
// could not divide keeps the usual pad's value.
PenRanges penRanges(int xResult, int xMax, int yResult, int yMax);

// A landscape screen maps the pad as it lies; any other screen (portrait, or none at all, which
// maps every point to (0, 0)) reads the pad turned a quarter turn.
QPoint penPoint(int x, int y, const PenRanges &ranges, const QSize &screen);
