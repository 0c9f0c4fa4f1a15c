#pragma once

#include <QLatin1String>
#include <QString>

#include <cstddef>

// How a page request's name is tested against a row of a dispatch table.
enum class MatchKind { Equals, Contains };

// Whether a handler ran to its end (the dispatcher writes its exit line) or
// returned from the dispatcher early (no exit line).
enum class HandlerEnd { Finished, ReturnedEarly };

// The first row in table order whose test holds wins; case-sensitive throughout.
// A row is anything with a `name` and a `match`.
template <typename Row, std::size_t N>
const Row *findDispatchRow(const Row (&table)[N], const QString &request)
{
    for (const Row &row : table) {
        const QLatin1String name(row.name);
        const bool holds = row.match == MatchKind::Equals ? request == name : request.contains(name);
        if (holds)
            return &row;
    }
    return nullptr;
}

constexpr bool textEquals(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool textContains(const char *text, const char *part)
{
    for (const char *start = text;; ++start) {
        const char *t = start;
        const char *p = part;
        while (*p && *t == *p) {
            ++t;
            ++p;
        }
        if (!*p)
            return true;
        if (!*start)
            return false;
    }
}

// Whether every request the later row would match is taken by the earlier row first.
template <typename Row>
constexpr bool rowHides(const Row &earlier, const Row &later)
{
    if (earlier.match == MatchKind::Contains)
        return textContains(later.name, earlier.name);
    return later.match == MatchKind::Equals && textEquals(later.name, earlier.name);
}

// True when every row of the table can be reached: order only matters for the
// Contains rows, and this is the rule that keeps it right.
template <typename Row, std::size_t N>
constexpr bool everyRowReachable(const Row (&table)[N])
{
    for (std::size_t later = 1; later < N; ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (rowHides(table[earlier], table[later]))
                return false;
        }
    }
    return true;
}
