/*
 * Reads the text into digit values first and pairs them into bytes afterwards, so it gives all the
 * bytes or none.
 */
#include "hex_text.h"

#include <cctype>

namespace quorl::standin {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  // tolower() is undefined for negative values other than EOF, which a plain char can hold; hence
  // the cast.
  const int lower = std::tolower(static_cast<unsigned char>(c));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

std::optional<std::vector<unsigned char>> parseHex(const std::string& text) {
  std::vector<int> digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    const int value = digitValue(c);
    if (value < 0)
      return std::nullopt;
    digits.push_back(value);
  }
  // Blanks are gone by now, so they need not fall between bytes: "3 B8F" reads like "3B 8F". A
  // text without digits passes and gives an empty vector.
  if (digits.size() % 2 != 0)
    return std::nullopt;
  std::vector<unsigned char> bytes;
  // The digits 3 and 11 give 3 * 16 + 11 = 59, which is 3B.
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(digits[i] * 16 + digits[i + 1]));
  return bytes;
}

}  // namespace quorl::standin
