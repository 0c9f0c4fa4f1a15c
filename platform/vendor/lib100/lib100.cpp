#include "Lib100.h"

#include "buffer_copy.h"
#include "quorl/rig/FailureResult.h"
#include "reader_content.h"
#include "standin_export.h"
#include "standin_trace.h"

#include <algorithm>
#include <mutex>
#include <string>

using quorl::standin::traceCall;

namespace {

constexpr unsigned char kNothingSwiped = 1;
constexpr unsigned char kBadArgument = 2;
constexpr size_t kBufferSize = 1024;

// The swipe handed out last, by the compact JSON of its rig entry: each swipe is fetched once.
struct Stripe {
  std::mutex mutex;
  std::string fetched;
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
    const quorl::standin::ReaderContent reader("lib100");
    const std::string swipe = reader.identity("swipe");
    const auto text = reader.child("swipe").text("text");
    std::lock_guard<std::mutex> lock(stripe().mutex);
    if (!text || swipe == stripe().fetched) {
      result = kNothingSwiped;
    } else {
      quorl::standin::copyText(*text, buffer, static_cast<int>(kBufferSize));
      length = std::min(text->size(), kBufferSize - 1);
      stripe().fetched = swipe;
    }
  }
  traceCall("getPlainData() = %d length %zu", result, length);
  return result;
}
