/*
 * Writes the high half of each byte first, so 0x3F becomes "3F", and no bytes give an empty
 * string.
 */
#include "hex_text.h"

namespace quorl::plugin {

std::string hexText(const unsigned char* bytes, size_t count, const char* separator) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
    text += separator;
  }
  return text;
}

}  // namespace quorl::plugin
