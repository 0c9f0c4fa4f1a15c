// Bytes as upper-case hex pairs ("%02X"), each followed by `separator`.
#pragma once

#include <cstddef>
#include <string>

namespace quorl::plugin {

std::string hexText(const unsigned char* bytes, size_t count, const char* separator = "");

}  // namespace quorl::plugin
