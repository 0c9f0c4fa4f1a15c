/*
 * Fills a caller's fixed buffer with text or bytes and cuts what does not fit.
 */
#include "buffer_copy.h"

#include <algorithm>
#include <cstring>

namespace quorl::standin {

int copyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) {
    // One byte is kept for the NUL: "hello" into 4 bytes gives "hel", and the returned 5 tells the
    // caller it was cut. The check above keeps size - 1 from going below 0.
    const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(text.size());
}

int copyBytes(const std::vector<unsigned char>& bytes, unsigned char* buffer, size_t size) {
  if (!buffer)
    return 0;
  const size_t copied = std::min(bytes.size(), size);
  std::copy_n(bytes.begin(), copied, buffer);
  return static_cast<int>(copied);
}

}  // namespace quorl::standin
