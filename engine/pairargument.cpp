/*
 * Reads page text as one or two integers; a second "*" stays in the second part, so "1*2*3" gives
 * (1, 0).
 */
#include "pairargument.h"

PairArgument parsePairArgument(const QString &text)
{
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return {text.trimmed().toInt(), 0};
    return {text.left(star).trimmed().toInt(), text.mid(star + 1).trimmed().toInt()};
}

PairArgument parsePointArgument(const QString &text)
{
    if (text.contains(QLatin1Char('*')))
        return parsePairArgument(text);
    const int both = text.trimmed().toInt();
    return {both, both};
}
