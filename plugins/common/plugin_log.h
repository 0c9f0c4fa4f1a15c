// The log forms of the plug-ins, written through the core library's
// jxWriteInfo, and the masks that keep personal data out of log lines.
#pragma once

#include "jx.h"

#include <string>

namespace quorl::plugin {

// Log levels of jxWriteInfo.
constexpr int kLogLoadFailure = 1;  // a vendor library that failed to load
constexpr int kLogDeviceError = 2;  // device set-up failures and reader errors
constexpr int kLogInfo = 4;         // everything else

// "(%s) %s": the qualified method name, then the message.
void logMethod(int level, const char* method, const std::string& message);
// "(%s) thread begin" / "(%s) thread end".
void logThreadBegin(const char* method);
void logThreadEnd(const char* method);

// A card number, ID number or card id for a log line: at most its last four
// characters, the rest as '*' ("************5678"); four or fewer characters
// are all masked.
std::string maskNumber(const std::string& number);
// A name, address, track or other personal text for a log line: its length only.
std::string maskText(const std::string& text);

}  // namespace quorl::plugin
