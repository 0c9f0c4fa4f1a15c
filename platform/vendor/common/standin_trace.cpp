#include "standin_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorl::standin {

Trace::Trace(std::string library) : m_library(std::move(library)) { }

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
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0)
    return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  const std::string line = m_library + ' ' + kind + text + '\n';
  // One write per line with O_APPEND keeps lines whole when several threads,
  // libraries or processes share the file.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace quorl::standin
