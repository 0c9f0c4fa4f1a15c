#include "Lib100.h"

#include "buffer_copy.h"
#include "quorl/rig/FailureResult.h"
#include "standin_export.h"
#include "standin_trace.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

using quorl::standin::traceCall;

namespace {

constexpr unsigned char kNothingSwiped = 1;
constexpr unsigned char kBadArgument = 2;
constexpr size_t kBufferSize = 1024;

struct Stripe {
  std::mutex mutex;
  std::deque<std::string> swipes;
};

Stripe& stripe() {
  static Stripe instance;
  return instance;
}

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  stripe();
  return true;
}();

// The result the rig's "fail" entry forces on `function`, or 0 (success).
unsigned char forcedResult(const char* function) {
  return static_cast<unsigned char>(quorl::rig::failureResult(function, kNothingSwiped).value_or(0));
}

}  // namespace

QUORL_STANDIN_EXPORT unsigned char setOutputOff(void) {
  const unsigned char result = forcedResult("setOutputOff");
  traceCall("setOutputOff() = %d", result);
  return result;
}

// Swipe texts are card data: the trace carries their length only.
QUORL_STANDIN_EXPORT unsigned char getPlainData(char* buffer) {
  unsigned char result = forcedResult("getPlainData");
  size_t length = 0;
  if (result == 0 && !buffer)
    result = kBadArgument;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(stripe().mutex);
    if (stripe().swipes.empty()) {
      result = kNothingSwiped;
    } else {
      const std::string& text = stripe().swipes.front();
      quorl::standin::copyText(text, buffer, static_cast<int>(kBufferSize));
      length = std::min(text.size(), kBufferSize - 1);
      stripe().swipes.pop_front();
    }
  }
  traceCall("getPlainData() = %d length %zu", result, length);
  return result;
}

QUORL_STANDIN_EXPORT void Lib100Sim_Reset(void) {
  std::lock_guard<std::mutex> lock(stripe().mutex);
  stripe().swipes.clear();
}

QUORL_STANDIN_EXPORT void Lib100Sim_Swipe(const char* text) {
  if (!text)
    return;
  std::lock_guard<std::mutex> lock(stripe().mutex);
  stripe().swipes.emplace_back(text);
}

QUORL_STANDIN_EXPORT int Lib100Sim_Pending(void) {
  std::lock_guard<std::mutex> lock(stripe().mutex);
  return static_cast<int>(stripe().swipes.size());
}
