/*
 * Copies text into a fixed caller buffer; a result of size or more tells the caller that it was
 * cut.
 */
#include "standin_text.h"

#include <algorithm>
#include <cstring>

namespace quorl::standin {

int copyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace quorl::standin
