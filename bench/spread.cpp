/*
 * Sorts its own copy of the runs and picks by position; with an even count the upper middle
 * counts, so 1, 2, 3, 4 gives 3.
 */
#include "spread.h"

#include <algorithm>

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

QString format(const Spread &spread, int decimals)
{
    return QStringLiteral("%1 / %2 / %3")
        .arg(spread.min, 0, 'f', decimals)
        .arg(spread.median, 0, 'f', decimals)
        .arg(spread.max, 0, 'f', decimals);
}
