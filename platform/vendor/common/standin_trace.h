#pragma once

// The vendor stand-ins' lines in the rig's call trace, the file named by
// QUORL_TRACE (format in platform/README.md): "<call>(<arguments>) = <result>"
// and "ERROR <what>: <detail>" for a misuse. Without QUORL_TRACE it is silent.
namespace quorl::standin {

void traceCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceError(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace quorl::standin
