/*
 * Reads page text as bounded pixel numbers, sending each part of a pair through the same range
 * check.
 */
#include "pairargument.h"

std::optional<int> parseBoundedInt(const QString &text, int lowest, int highest)
{
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    // toInt also reports failure on overflow, so "99999999999" is refused here too.
    if (!isNumber || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

int parsePixelNumber(const QString &text)
{
    return parseBoundedInt(text, -largestPixelCoordinate, largestPixelCoordinate).value_or(0);
}

PairArgument parsePairArgument(const QString &text)
{
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return {parsePixelNumber(text), 0};
    // "10*20*30" gives 10 and 0, because "20*30" is no number.
    return {parsePixelNumber(text.left(star)), parsePixelNumber(text.mid(star + 1))};
}

PairArgument parsePointArgument(const QString &text)
{
    if (text.contains(QLatin1Char('*')))
        return parsePairArgument(text);
    const int both = parsePixelNumber(text);
    return {both, both};
}
