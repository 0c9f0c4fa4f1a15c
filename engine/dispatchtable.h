#pragma once

#include <QLatin1String>
#include <QString>

#include <cstddef>

// How a page request's name is tested against a row of a dispatch table.
enum class MatchKind { Equals, Contains };

// Whether a handler ran to its end (the dispatcher writes its exit line) or
// returned from the dispatcher early (no exit line).
enum class HandlerEnd { Finished, ReturnedEarly };

template <typename Handler>
struct DispatchRow
{
    const char *name;
    MatchKind match;
    Handler handler;
};

// The first row in table order whose test holds wins; case-sensitive throughout.
template <typename Handler, std::size_t N>
const DispatchRow<Handler> *findDispatchRow(const DispatchRow<Handler> (&table)[N], const QString &request)
{
    for (const DispatchRow<Handler> &row : table) {
        const QLatin1String name(row.name);
        const bool holds = row.match == MatchKind::Equals ? request == name : request.contains(name);
        if (holds)
            return &row;
    }
    return nullptr;
}
