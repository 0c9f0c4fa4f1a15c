/*
 * Formats printf-style arguments into a string of any length and hands it to the rig's trace.
 */
#include "standin_trace.h"

#include "quorl/rig/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace quorl::standin {

namespace {

std::string formatted(const char* format, va_list args) {
  // The first pass only measures and uses up its list, so it works on a copy and leaves args for
  // the second.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0)
    return {};
  // One extra byte takes vsnprintf's NUL, which pop_back then removes.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

}  // namespace

void traceCall(const char* format, ...) {
  if (!quorl::rig::trace::enabled())
    return;
  va_list args;
  va_start(args, format);
  quorl::rig::trace::write(formatted(format, args));
  va_end(args);
}

void traceError(const char* what, const char* format, ...) {
  va_list args;
  va_start(args, format);
  quorl::rig::trace::error(what, formatted(format, args));
  va_end(args);
}

}  // namespace quorl::standin
