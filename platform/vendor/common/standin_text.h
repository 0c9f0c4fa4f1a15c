#pragma once

#include <string>

namespace quorl::standin {

// Copies `text` into a caller's buffer of `size` bytes (cut to size-1 bytes and a
// NUL; nothing when the buffer is null) and returns the full length.
int copyText(const std::string& text, char* buffer, int size);

}  // namespace quorl::standin
