#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// Numbers from a page are bounded before any arithmetic. A position or size in
// pixels lies within the 16-bit range a screen addresses: far beyond any camera
// frame or canvas here, and small enough that sums and products of two stay in an int.
constexpr int largestPixelCoordinate = 32767;

// A decimal integer the page gives, blanks around it ignored; none when the text
// is no number or the number lies outside [lowest, highest].
std::optional<int> parseBoundedInt(const QString &text, int lowest, int highest);

// One position or size in pixels: a number beyond ±largestPixelCoordinate reads as
// 0, as text that is no number does.
int parsePixelNumber(const QString &text);

// A point or size the page gives as two decimal integers joined by "*" (x or
// width first), such as "1920 * 1080" or "10*20".
struct PairArgument
{
    int first = 0;
    int second = 0;

    QSize size() const { return {first, second}; }
    QPoint point() const { return {first, second}; }
};

// Split at the first "*"; each part is read with parsePixelNumber, so a part that
// is no number, none at all or out of bounds reads as 0.
PairArgument parsePairArgument(const QString &text);

// A point the page gives for an overlay: as parsePairArgument, except that text
// without "*" gives the same number for x and y ("100" is (100, 100)).
PairArgument parsePointArgument(const QString &text);
