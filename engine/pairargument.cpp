#include "pairargument.h"

PairArgument parsePairArgument(const QString &text)
{
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return {text.trimmed().toInt(), 0};
    return {text.left(star).trimmed().toInt(), text.mid(star + 1).trimmed().toInt()};
}
