#include "standin_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace standin {

void traceLine(const std::string& line) {
  const char* path = std::getenv("QUORL_TRACE");
  if (!path || !*path) {
    return;
  }
  // One write per line with O_APPEND, so lines of several libraries and threads never interleave.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  const std::string text = line + '\n';
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

}  // namespace standin
