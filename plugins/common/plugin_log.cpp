/*
 * Formats the plug-ins' log lines for jxWriteInfo and turns personal text into masks before it
 * gets there.
 */
#include "plugin_log.h"

namespace quorl::plugin {

void logMethod(int level, const char* method, const std::string& message) {
  jxWriteInfo(level, "(%s) %s", method, message.c_str());
}

void logThreadBegin(const char* method) { jxWriteInfo(kLogInfo, "(%s) thread begin", method); }

void logThreadEnd(const char* method) { jxWriteInfo(kLogInfo, "(%s) thread end", method); }

std::string maskNumber(const std::string& number) {
  constexpr size_t kShown = 4;
  // Keeps the subtraction below from wrapping for short input, and a four-character number from
  // appearing whole.
  if (number.size() <= kShown)
    return std::string(number.size(), '*');
  return std::string(number.size() - kShown, '*') + number.substr(number.size() - kShown);
}

// Counts bytes, not characters: "abc" gives "<3 bytes>".
std::string maskText(const std::string& text) { return "<" + std::to_string(text.size()) + " bytes>"; }

}  // namespace quorl::plugin
