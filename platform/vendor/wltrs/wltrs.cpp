/*
 * Turns a .wlt file into zp.bmp beside it: GetBmp normalises the path, decode() does the work and
 * picks the result code, and the outcome is traced.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "standin_trace.h"
#include "wlt_decoder.h"
#include "wltrs.h"

namespace {

constexpr int kDecoded = 1;
constexpr int kUnreadable = -1;
constexpr int kNoPhoto = -2;
constexpr int kUnknownInterface = -3;
constexpr int kNotWritten = -4;

int decode(const std::string& wltPath, int interfaceNo) {
  // Checked before the file is touched, so a wrong interface gives -3 even for a missing file.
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
  // "a/b.wlt" gives "a/zp.bmp"; without a slash the photo lands in the working directory.
  const std::string bmpPath = (slash == std::string::npos ? std::string() : wltPath.substr(0, slash + 1)) + "zp.bmp";
  return quorl::bmp::write(bmpPath, *photo) ? kDecoded : kNotWritten;
}

}  // namespace

int GetBmp(const char* wltPath, int interfaceNo) {
  // Null becomes an empty path, which cannot be opened. The trace shows this text, with its
  // separators unchanged.
  const std::string given = wltPath ? wltPath : "";
  std::string path = given;
  std::replace(path.begin(), path.end(), '\\', '/');
  const int result = decode(path, interfaceNo);
  quorl::standin::traceCall("GetBmp(\"%s\", %d) = %d", given.c_str(), interfaceNo, result);
  return result;
}
