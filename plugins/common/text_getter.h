// The text getters' rule: copy the NUL-terminated text into the caller's
// buffer when there is one (the caller provides room; its size is not
// passed) and return the length plus one, also for a null buffer.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quorl::plugin {

inline int copyText(const std::string& text, char* buffer) {
  if (buffer)
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

// Entry `index` of a stored list by the same rule; -1 for an index outside the list.
inline int copyEntry(const std::vector<std::string>& entries, int index, char* buffer) {
  if (index < 0 || index >= static_cast<int>(entries.size()))
    return -1;
  return copyText(entries[static_cast<size_t>(index)], buffer);
}

// Text of a fixed-size vendor buffer up to its first NUL, never past its end.
inline std::string textOf(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// The first `count` bytes of a vendor buffer taken as characters one by one;
// a zero byte adds nothing.
inline std::string charactersOf(const char* buffer, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    if (buffer[i] != '\0')
      text += buffer[i];
  return text;
}

// `text` without any blank.
inline std::string removeBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace quorl::plugin
