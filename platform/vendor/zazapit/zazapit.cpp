/*
 * Answers the fingerprint module's entry points from memory and the rig's settings, without
 * hardware. An open clears the image and the character buffers, ZAZGetImage takes the configured
 * finger as the image, ZAZGenChar copies that into a buffer, ZAZStoreChar and ZAZLoadChar move
 * buffers to and from pages, and ZAZMatch compares buffers 1 and 2. All handles share one module
 * state behind one mutex, so a second open also empties what the first had captured. Each entry
 * point settles its result code first, changes state only while that code is 0, and traces the
 * call before it returns.
 */
#include "ZAZAPIt.h"

#include "bmp_file.h"
#include "buffer_copy.h"
#include "live_handles.h"
#include "quorl/rig/FailureResult.h"
#include "reader_content.h"
#include "standin_export.h"
#include "standin_trace.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using quorl::standin::LiveHandles;
using quorl::standin::ReaderContent;
using quorl::standin::traceCall;

namespace {

using Bytes = std::vector<unsigned char>;

// The one device type whose baud code must match, and whose failed open still leaves a handle.
constexpr int kSerial = 1;
// Valid pages run from 0 to 255.
constexpr int kPageCount = 256;

// What the module holds between calls: its image and character buffers start empty at each
// open; its pages are its stored templates and stay while the library is loaded.
struct Module {
  std::mutex mutex;
  Bytes image;
  // While this is false, ZAZUpImage and ZAZGenChar refuse with ZAZ_NO_IMAGE.
  bool imageTaken = false;
  // Indexed directly by the caller's buffer number, 1 or 2, so slot 0 is never filled.
  Bytes characters[3];
  // Holds an entry only for pages that were stored; ZAZLoadChar reports a missing one as
  // ZAZ_EMPTY_CHAR.
  std::map<int, Bytes> pages;
};

LiveHandles& handles() {
  static LiveHandles instance("zazModule");
  return instance;
}

// The result the rig's "fail" entry forces on `function`, or ZAZ_OK.
int forcedResult(const char* function) { return quorl::rig::failureResult(function, ZAZ_NO_MODULE).value_or(ZAZ_OK); }

Module& module() {
  static Module instance;
  return instance;
}

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  handles();
  module();
  return true;
}();

// The order decides which error wins: a dead handle, then a wrong address, then the forced result.
// Callers check their own arguments after this, so a forced failure hides a bad buffer number or
// page.
int precheck(const char* function, int handle, int address) {
  if (!handles().isLive(handle, function))
    return ZAZ_BAD_HANDLE;
  if (address != -1)
    return ZAZ_BAD_ARGUMENT;
  return forcedResult(function);
}

bool validBuffer(int bufferNumber) { return bufferNumber == 1 || bufferNumber == 2; }

bool validPage(int page) { return page >= 0 && page < kPageCount; }

// `image` must hold the full 256 * 288 = 73728 bytes, as no length comes with it. Rows are copied
// one at a time: row 2 starts at byte 512.
bool writeGreyBmp(const unsigned char* image, const std::string& path) {
  quorl::bmp::Pixels pixels = quorl::bmp::Pixels::blank(ZAZ_IMAGE_WIDTH, ZAZ_IMAGE_HEIGHT, 1);
  for (int row = 0; row < ZAZ_IMAGE_HEIGHT; ++row)
    std::copy_n(image + row * ZAZ_IMAGE_WIDTH, ZAZ_IMAGE_WIDTH, pixels.row(row));
  return quorl::bmp::write(path, pixels);
}

}  // namespace

QUORL_STANDIN_EXPORT int ZAZOpenDeviceEx(int* handle, int deviceType, int port, int baudCode, int packageSize,
                                         int deviceNumber) {
  int result = forcedResult("ZAZOpenDeviceEx");
  // Replaces even a forced result, and keeps the code below from writing through a null pointer.
  if (!handle)
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    const ReaderContent reader("zazapit");
    // With "deviceType" 1 and "baudCode" 12 in the rig, a try with type 1 and code 12 answers and
    // one with code 6 does not. For the USB types the baud code is not compared.
    const bool answers = reader.number("deviceType").value_or(0) == deviceType &&
                         (deviceType != kSerial || reader.number("baudCode").value_or(0) == baudCode);
    if (answers) {
      // Pages are not cleared here, so stored templates survive a close and a new open.
      std::lock_guard<std::mutex> lock(module().mutex);
      Module& state = module();
      state.image.clear();
      state.imageTaken = false;
      for (auto& buffer : state.characters)
        buffer.clear();
    }
    // A USB miss leaves *handle as the caller set it, and the trace then shows that value.
    if (answers || deviceType == kSerial)
      *handle = handles().open("ZAZOpenDeviceEx");
    if (!answers)
      result = ZAZ_NO_MODULE;
  }
  traceCall("ZAZOpenDeviceEx(%d, %d, %d, %d, %d) = %d handle %d", deviceType, port, baudCode, packageSize, deviceNumber,
            result, handle ? *handle : 0);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZCloseDeviceEx(int handle) {
  int result = forcedResult("ZAZCloseDeviceEx");
  // A forced failure skips the release, so the handle stays live and can be closed later.
  if (result == 0 && !handles().release(handle, "ZAZCloseDeviceEx"))
    result = ZAZ_BAD_HANDLE;
  traceCall("ZAZCloseDeviceEx(%d) = %d", handle, result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZGetImage(int handle, int address) {
  int result = precheck("ZAZGetImage", handle, address);
  if (result == 0) {
    const auto finger = ReaderContent("zazapit").bytes("finger");
    std::lock_guard<std::mutex> lock(module().mutex);
    // An empty sensor leaves the earlier image in place: ZAZUpImage would still deliver it after
    // ZAZ_NO_FINGER.
    if (finger) {
      module().image = *finger;
      module().imageTaken = true;
    } else {
      result = ZAZ_NO_FINGER;
    }
  }
  traceCall("ZAZGetImage(%d, %d) = %d", handle, address, result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZUpImage(int handle, int address, unsigned char* image, int* length) {
  int result = precheck("ZAZUpImage", handle, address);
  if (result == 0 && (!image || !length))
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(module().mutex);
    if (!module().imageTaken) {
      result = ZAZ_NO_IMAGE;
    } else {
      *length = quorl::standin::copyBytes(module().image, image, ZAZ_IMAGE_SIZE);
    }
  }
  // *length is read only on success, because only then are both pointers known to be non-null.
  traceCall("ZAZUpImage(%d, %d) = %d length %d", handle, address, result, result == 0 ? *length : 0);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZImgData2BMP(const unsigned char* image, const char* path) {
  int result = forcedResult("ZAZImgData2BMP");
  // A null path becomes an empty one, so both end as ZAZ_BAD_ARGUMENT below.
  std::string file = path ? path : "";
  std::replace(file.begin(), file.end(), '\\', '/');
  if (result == 0 && (!image || file.empty()))
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0 && !writeGreyBmp(image, file))
    result = ZAZ_FILE_ERROR;
  traceCall("ZAZImgData2BMP(%s) = %d", file.c_str(), result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZGenChar(int handle, int address, int bufferNumber) {
  int result = precheck("ZAZGenChar", handle, address);
  if (result == 0 && !validBuffer(bufferNumber))
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(module().mutex);
    if (module().imageTaken)
      module().characters[bufferNumber] = module().image;
    else
      result = ZAZ_NO_IMAGE;
  }
  traceCall("ZAZGenChar(%d, %d, %d) = %d", handle, address, bufferNumber, result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZStoreChar(int handle, int address, int bufferNumber, int page) {
  int result = precheck("ZAZStoreChar", handle, address);
  if (result == 0 && (!validBuffer(bufferNumber) || !validPage(page)))
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(module().mutex);
    // An empty buffer is refused before the assignment, so the page keeps what it held.
    if (module().characters[bufferNumber].empty())
      result = ZAZ_EMPTY_CHAR;
    else
      module().pages[page] = module().characters[bufferNumber];
  }
  traceCall("ZAZStoreChar(%d, %d, %d, %d) = %d", handle, address, bufferNumber, page, result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZLoadChar(int handle, int address, int bufferNumber, int page) {
  int result = precheck("ZAZLoadChar", handle, address);
  if (result == 0 && (!validBuffer(bufferNumber) || !validPage(page)))
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(module().mutex);
    // Looked up with find because [] would add an empty page, which a later load would take for a
    // stored one.
    const auto stored = module().pages.find(page);
    if (stored == module().pages.end())
      result = ZAZ_EMPTY_CHAR;
    else
      module().characters[bufferNumber] = stored->second;
  }
  traceCall("ZAZLoadChar(%d, %d, %d, %d) = %d", handle, address, bufferNumber, page, result);
  return result;
}

QUORL_STANDIN_EXPORT int ZAZMatch(int handle, int address, int* score) {
  int result = precheck("ZAZMatch", handle, address);
  if (result == 0 && !score)
    result = ZAZ_BAD_ARGUMENT;
  if (result == 0) {
    std::lock_guard<std::mutex> lock(module().mutex);
    const Bytes& first = module().characters[1];
    const Bytes& second = module().characters[2];
    // Dividing by the longer length makes missing bytes count as unequal: 50 equal bytes in
    // buffers of 80 and 100 score 50 * 100 / 100 = 50, not 62.
    const size_t longer = std::max(first.size(), second.size());
    size_t equal = 0;
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
      equal += first[i] == second[i];
    *score = first.empty() || second.empty() ? 0 : static_cast<int>(equal * 100 / longer);
  }
  traceCall("ZAZMatch(%d, %d) = %d score %d", handle, address, result, result == 0 ? *score : 0);
  return result;
}
