#pragma once

#include <QString>

#include <initializer_list>
#include <string>

// The call trace: one line per stand-in call, appended to the file named by QUORL_TRACE
// (format in platform/README.md). Personal data is shown only masked or as a length.
namespace quorl::rig::trace {

bool enabled();
// Writes one line: time, thread and text.
void write(const std::string &text);
// "ERROR <what>: <detail>"
void error(const std::string &what, const std::string &detail);

std::string number(long long value);
std::string quoted(const QString &text);
std::string quoted(const char16_t *text);
std::string pointer(const void *value);          // "ptr" or "null"
std::string callback(bool set);                  // "callback" or "null"
std::string masked(const QString &number);       // "****" + last four characters
std::string textLength(const QByteArray &utf8);  // "<text N bytes>"
std::string base64Length(qsizetype chars);       // "<base64 N chars>"

// One traced call: the line is written when the result is known, or, without a result, when
// the call ends.
class Call
{
public:
    Call(const char *function, std::initializer_list<std::string> arguments);
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    ~Call();

    const char *function() const { return m_function; }
    // Writes the line with " = shown".
    void result(const std::string &shown);
    int answer(int value);

private:
    const char *m_function;
    std::string m_text;
    bool m_written = false;
};

}  // namespace quorl::rig::trace
