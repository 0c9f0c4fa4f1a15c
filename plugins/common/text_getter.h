// The text getters' rule: copy the NUL-terminated text into the caller's
// buffer when there is one (the caller provides room; its size is not
// passed) and return the length plus one, also for a null buffer.
#pragma once

#include <cstring>
#include <string>

namespace quorl::plugin {

inline int copyText(const std::string& text, char* buffer) {
  if (buffer)
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

// Text of a fixed-size vendor buffer up to its first NUL, never past its end.
inline std::string textOf(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

}  // namespace quorl::plugin
