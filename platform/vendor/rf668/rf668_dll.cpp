/*
 * Plays an RF card reader whose cards are described in the rig. RF668_OpenRU hands out a handle
 * from the shared LiveHandles, and the calls that take it by value first pass precheck, which
 * tests the handle and then asks for a forced result. Only while the result is still 0 do the card
 * calls look for their card, check their arguments and fill the caller's buffers. The rig is read
 * anew on each card call, so a card can come or go between two calls. Each call ends with a trace
 * line.
 */
#include "RF668_DLL.h"

#include "buffer_copy.h"
#include "live_handles.h"
#include "quorl/rig/FailureResult.h"
#include "reader_content.h"
#include "standin_export.h"
#include "standin_trace.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using quorl::standin::LiveHandles;
using quorl::standin::ReaderContent;
using quorl::standin::traceCall;

namespace {

constexpr int kNoCard = 1;
constexpr int kBadHandle = 2;
constexpr int kBadArgument = 3;
constexpr size_t kMemorySize = 1024;

LiveHandles& handles() {
  static LiveHandles instance("rf668Reader");
  return instance;
}

// The result the rig's "fail" entry forces on `function`, or 0 (success).
int forcedResult(const char* function) { return quorl::rig::failureResult(function, kNoCard).value_or(0); }

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  handles();
  return true;
}();

// The card of one kind on the reader, by its key in the rig's "rf668" object.
std::optional<std::vector<unsigned char>> card(const char* kind) { return ReaderContent("rf668").bytes(kind); }

// The common head of every call on an open reader: a forced result or a bad handle ends it.
int precheck(const char* function, int handle) {
  // The handle is tested first, so on a bad handle a forced result has no effect.
  if (!handles().isLive(handle, function))
    return kBadHandle;
  return forcedResult(function);
}

// The whole body of calls that need no card and return no data: precheck's result is traced and
// returned.
int simple(const char* function, int handle) {
  const int result = precheck(function, handle);
  traceCall("%s(%d) = %d", function, handle, result);
  return result;
}

}  // namespace

// A null pointer gives kBadArgument even when another result is forced. On a forced failure no
// handle is opened, and *handle changes only if the rig gives "failedOpenHandle".
QUORL_STANDIN_EXPORT int RF668_OpenRU(int* handle) {
  int result = forcedResult("RF668_OpenRU");
  if (!handle) {
    result = kBadArgument;
  } else if (result == 0) {
    *handle = handles().open("RF668_OpenRU");
  } else if (const auto left = ReaderContent("rf668").number("failedOpenHandle")) {
    *handle = *left;
  }
  traceCall("RF668_OpenRU() = %d handle %d", result, handle ? *handle : 0);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_CloseRU(int* handle) {
  if (!handle) {
    traceCall("RF668_CloseRU(null) = %d", kBadArgument);
    return kBadArgument;
  }
  // A forced failure skips the release, so the handle stays live and can be closed again. The
  // caller's variable is never changed.
  int result = forcedResult("RF668_CloseRU");
  if (result == 0 && !handles().release(*handle, "RF668_CloseRU"))
    result = kBadHandle;
  traceCall("RF668_CloseRU(%d) = %d", *handle, result);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_Reset(int handle) { return simple("RF668_Reset", handle); }

QUORL_STANDIN_EXPORT int RF668_S50DetectCard(int handle) {
  int result = precheck("RF668_S50DetectCard", handle);
  if (result == 0 && !card("m1"))
    result = kNoCard;
  traceCall("RF668_S50DetectCard(%d) = %d", handle, result);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_S50GetCardID(int handle, unsigned char* id) {
  int result = precheck("RF668_S50GetCardID", handle);
  const auto m1 = card("m1");
  if (result == 0 && !m1)
    result = kNoCard;
  // A null id is accepted: the call succeeds and writes nothing.
  if (result == 0 && id) {
    // The last three bytes are fixed; the first five are filled below. An id shorter than 4 bytes
    // keeps zeros at its end, a longer one is cut.
    unsigned char bytes[8] = {0, 0, 0, 0, 0, 0x08, 0x04, 0x00};
    std::copy_n(m1->begin(), std::min<size_t>(m1->size(), 4), bytes);
    // The check byte is the XOR of the id: 01 02 03 04 gives 04, so the caller gets 01 02 03 04 04
    // 08 04 00.
    bytes[4] = bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3];
    std::memcpy(id, bytes, sizeof bytes);
  }
  traceCall("RF668_S50GetCardID(%d) = %d", handle, result);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_S50Halt(int handle) { return simple("RF668_S50Halt", handle); }

QUORL_STANDIN_EXPORT int RF668_Sle4428Reset(int handle) {
  int result = precheck("RF668_Sle4428Reset", handle);
  if (result == 0 && !card("memory"))
    result = kNoCard;
  traceCall("RF668_Sle4428Reset(%d) = %d", handle, result);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_Sle4428Read(int handle, int address, int count, unsigned char* data) {
  int result = precheck("RF668_Sle4428Read", handle);
  const auto memory = card("memory");
  if (result == 0 && !memory)
    result = kNoCard;
  // The sign tests come before the sum, which is taken as size_t. Address 1020 with count 4 ends
  // at 1024 and passes; address 1021 with count 4 is refused.
  if (result == 0 && (!data || address < 0 || count < 0 || static_cast<size_t>(address) + count > kMemorySize))
    result = kBadArgument;
  if (result == 0) {
    std::vector<unsigned char> content(*memory);
    // The rig may give fewer bytes than the card holds: the rest reads as 0xFF, and anything past
    // 1024 bytes is dropped. The copy below can then not run past the vector.
    content.resize(kMemorySize, 0xFF);
    std::memcpy(data, content.data() + address, static_cast<size_t>(count));
  }
  traceCall("RF668_Sle4428Read(%d, %d, %d) = %d", handle, address, count, result);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_TypeA_Activate(int handle, unsigned char* answer, int* length) {
  int result = precheck("RF668_TypeA_Activate", handle);
  const auto cpu = card("contactlessCpu");
  if (result == 0 && !cpu)
    result = kNoCard;
  if (result == 0 && (!answer || !length))
    result = kBadArgument;
  if (result == 0)
    *length = quorl::standin::copyBytes(*cpu, answer, 256);
  // *length is read only on success, since the pointer may be null otherwise.
  traceCall("RF668_TypeA_Activate(%d) = %d length %d", handle, result, result == 0 ? *length : 0);
  return result;
}

// Same answer as an activation; a forced result and the trace line go by the name
// RF668_TypeA_Activate.
QUORL_STANDIN_EXPORT int RF668_TypeA_ReadATR(int handle, unsigned char* answer, int* length) {
  return RF668_TypeA_Activate(handle, answer, length);
}

QUORL_STANDIN_EXPORT int RF668_TypeA_Halt(int handle) { return simple("RF668_TypeA_Halt", handle); }

QUORL_STANDIN_EXPORT int RF668_CpuCardColdReset(int handle, unsigned char* protocol, unsigned char* answer,
                                                unsigned char* length) {
  int result = precheck("RF668_CpuCardColdReset", handle);
  const auto cpu = card("contactCpu");
  if (result == 0 && !cpu)
    result = kNoCard;
  // protocol is not tested here because it is optional, unlike answer and length.
  if (result == 0 && (!answer || !length))
    result = kBadArgument;
  if (result == 0) {
    *length = static_cast<unsigned char>(quorl::standin::copyBytes(*cpu, answer, 255));
    if (protocol)
      *protocol = 0;
  }
  traceCall("RF668_CpuCardColdReset(%d) = %d length %d", handle, result, result == 0 ? *length : 0);
  return result;
}

QUORL_STANDIN_EXPORT int RF668_CpuCardPowerOff(int handle) { return simple("RF668_CpuCardPowerOff", handle); }
