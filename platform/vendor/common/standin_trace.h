#pragma once

#include <cstdarg>
#include <string>

namespace quorl::standin {

// Appends one line per vendor call to the file named by QUORL_TRACE, so that a
// test can see what a plug-in asked of its library: "<library> <call>", and
// "<library> ERROR <text>" for a misuse. Without QUORL_TRACE it is silent.
class Trace {
 public:
  explicit Trace(std::string library);

  void call(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void append(const char* kind, const char* format, va_list args);

  std::string m_library;
};

}  // namespace quorl::standin
