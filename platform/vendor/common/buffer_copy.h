#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorl::standin {

// Copies `text` into a caller's buffer of `size` bytes (cut to size-1 bytes and a
// NUL; nothing when the buffer is null) and returns the full length.
int copyText(const std::string& text, char* buffer, int size);

// Copies at most `size` of `bytes` into a caller's buffer (nothing when it is
// null) and returns how many were copied.
int copyBytes(const std::vector<unsigned char>& bytes, unsigned char* buffer, size_t size);

}  // namespace quorl::standin
