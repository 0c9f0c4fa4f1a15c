#include "standin_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace quorl::standin {

Trace::Trace(std::string library) : m_library(std::move(library)) {}

void Trace::call(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append("", format, args);
  va_end(args);
}

void Trace::error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append("ERROR ", format, args);
  va_end(args);
}

void Trace::append(const char* kind, const char* format, va_list args) {
  const char* path = std::getenv("QUORL_TRACE");
  if (!path || !*path)
    return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  char line[640];
  const int length = std::snprintf(line, sizeof line, "%s %s%s\n", m_library.c_str(), kind, text);
  if (length <= 0)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // O_APPEND keeps lines whole when several libraries or processes share the file.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const size_t size = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, line, size);
  ::close(fd);
}

}  // namespace quorl::standin
