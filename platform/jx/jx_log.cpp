// jxWriteInfo: one line per call in the daily plug-in log
// <application data>/Quorl/Log/yyyy-MM-dd.log.
#include "jx.h"
#include "user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0)
    return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Many messages end in "\r\n" of their own; a log line is always one line.
std::string asOneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}

}  // namespace

extern "C" int jxWriteInfo(int level, const char* format, ...) {
  if (!format)
    return -1;
  va_list args;
  va_start(args, format);
  const std::string message = asOneLine(formatted(format, args));
  va_end(args);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char day[16];
  char clock[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);

  const std::string folder = quorl::userConfigFolder() + "/Quorl/Log";
  if (!quorl::makeFolders(folder))
    return -1;
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%s %s.%03ld [%d] %d:%ld ", day, clock, now.tv_nsec / 1000000L, level,
                static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)));
  const std::string line = prefix + message + "\n";

  const int fd = ::open((folder + "/" + day + ".log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return -1;
  // One write per line: appends of concurrent writers never interleave inside a line.
  const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
  return written == static_cast<ssize_t>(line.size()) ? 0 : -1;
}
