#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "buffer_copy.h"
#include "standin_trace.h"
#include "wlt_decoder.h"
#include "wltrs_sim.h"

namespace {

constexpr int kDecoded = 1;
constexpr int kUnreadable = -1;
constexpr int kNoPhoto = -2;
constexpr int kUnknownInterface = -3;
constexpr int kNotWritten = -4;

struct CallRecord {
  std::mutex mutex;
  int calls = 0;
  std::string lastPath;
};

CallRecord& callRecord() {
  static CallRecord record;
  return record;
}

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  callRecord();
  return true;
}();

int decode(const std::string& wltPath, int interfaceNo) {
  if (interfaceNo != 1 && interfaceNo != 2) {
    return kUnknownInterface;
  }
  std::ifstream in(wltPath, std::ios::binary);
  if (!in) {
    return kUnreadable;
  }
  const std::vector<uint8_t> wlt{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto photo = decodeWltPhoto(wlt);
  if (!photo) {
    return kNoPhoto;
  }
  const size_t slash = wltPath.rfind('/');
  const std::string bmpPath = (slash == std::string::npos ? std::string() : wltPath.substr(0, slash + 1)) + "zp.bmp";
  return quorl::bmp::write(bmpPath, *photo) ? kDecoded : kNotWritten;
}

}  // namespace

int GetBmp(const char* wltPath, int interfaceNo) {
  const std::string given = wltPath ? wltPath : "";
  {
    CallRecord& record = callRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    ++record.calls;
    record.lastPath = given;
  }
  std::string path = given;
  std::replace(path.begin(), path.end(), '\\', '/');
  const int result = decode(path, interfaceNo);
  quorl::standin::traceCall("GetBmp(\"%s\", %d) = %d", given.c_str(), interfaceNo, result);
  return result;
}

void wltSimClear(void) {
  CallRecord& record = callRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  record.calls = 0;
  record.lastPath.clear();
}

int wltSimCallCount(void) {
  CallRecord& record = callRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  return record.calls;
}

int wltSimLastPath(char* buffer, int size) {
  CallRecord& record = callRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  return quorl::standin::copyText(record.lastPath, buffer, size);
}
