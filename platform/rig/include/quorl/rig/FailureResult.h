#pragma once

#include <optional>

// The rig's "fail" entries as the vendor reader libraries read them (format in platform/README.md).
namespace quorl::rig {

// What a call of `function` answers by the rig's "fail" entry: the entry's "result", or
// `usualFailure`; none when the call works. A switch with "calls" fails only that many calls after
// the rig that holds it was read.
std::optional<int> failureResult(const char *function, int usualFailure);

}  // namespace quorl::rig
