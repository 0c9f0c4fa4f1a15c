#pragma once

#include <QString>

#include <vector>

// The min / median / max of a benchmark's runs, as its tables give them.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(std::vector<double> values);

// "min / median / max" with the given decimals.
QString format(const Spread &spread, int decimals);
