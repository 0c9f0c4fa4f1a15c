#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorl::standin {

// Bytes written as hex digits, two per byte, blanks between them allowed ("3B 8F 80 01");
// none for an odd count or another character.
std::optional<std::vector<unsigned char>> parseHex(const std::string& text);

}  // namespace quorl::standin
