#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// A point or size the page gives as two decimal integers joined by "*" (x or
// width first), such as "1920 * 1080" or "10*20".
struct PairArgument
{
    int first = 0;
    int second = 0;

    QSize size() const { return {first, second}; }
    QPoint point() const { return {first, second}; }
};

// Split at the first "*"; each part is read as a decimal integer, blanks around
// it ignored, and a part that is no number (or none at all) reads as 0.
PairArgument parsePairArgument(const QString &text);

// A point the page gives for an overlay: as parsePairArgument, except that text
// without "*" gives the same number for x and y ("100" is (100, 100)).
PairArgument parsePointArgument(const QString &text);
