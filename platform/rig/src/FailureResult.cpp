#include "quorl/rig/FailureResult.h"

#include "quorl/rig/Rig.h"

#include <map>
#include <mutex>

namespace quorl::rig {

namespace {

// Calls counted against the limited switches of the rig in force; a rig read afresh starts again.
struct CallCounts
{
    std::mutex mutex;
    std::shared_ptr<const RigState> rig;
    std::map<QString, int> used;
};

CallCounts &callCounts()
{
    static CallCounts *counts = new CallCounts;  // used from library threads until exit
    return *counts;
}

}  // namespace

std::optional<int> failureResult(const char *function, int usualFailure)
{
    const std::shared_ptr<const RigState> rig = currentRig();
    const auto it = rig->failures.constFind(QString::fromLatin1(function));
    if (it == rig->failures.constEnd() || !it->always)
        return std::nullopt;
    if (it->calls >= 0) {
        CallCounts &counts = callCounts();
        const std::lock_guard<std::mutex> lock(counts.mutex);
        if (counts.rig != rig) {
            counts.rig = rig;
            counts.used.clear();
        }
        int &used = counts.used[it.key()];
        if (used >= it->calls)
            return std::nullopt;
        ++used;
    }
    return it->result.value_or(usualFailure);
}

}  // namespace quorl::rig
