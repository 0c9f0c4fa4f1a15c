/*
 * Appends trace lines to the file that QUORL_TRACE names, and writes nothing while that variable
 * is unset or empty. A Call puts together the function name and arguments when it is built, and
 * writes its line when a result is given or, failing that, when it goes out of scope. An inner
 * call that ends first is therefore written first. The small text functions decide how much of an
 * argument the line shows.
 */
#include "quorl/rig/Trace.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace quorl::rig::trace {

namespace {

// The file stays open while QUORL_TRACE names it; a new name opens the new file.
class TraceFile
{
public:
    void append(const std::string &line)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const char *path = std::getenv("QUORL_TRACE");
        if (!path || !*path)
            return;
        if (m_path != path) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_path = path;
            // An open that fails leaves m_fd at -1 with the name already stored, so lines are
            // dropped and the open is not tried again until the name changes.
            m_fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        }
        // One write per line keeps lines whole when several libraries or processes append.
        if (m_fd >= 0 && ::write(m_fd, line.data(), line.size()) < 0)
            return;
    }

private:
    std::mutex m_mutex;
    std::string m_path;
    int m_fd = -1;
};

TraceFile &traceFile()
{
    static TraceFile *file = new TraceFile;  // lives until exit: the exit report still writes
    return *file;
}

std::string prefix()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // What is left over from full seconds: 5042 ms gives 42, which the format pads to .042.
    const long millis =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    // localtime_r() fills our own struct. localtime() shares a static one, and write() builds the
    // prefix before append() takes the lock.
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld t%ld ", local.tm_hour, local.tm_min, local.tm_sec, millis,
                  static_cast<long>(::syscall(SYS_gettid)));
    return text;
}

}  // namespace

bool enabled()
{
    const char *path = std::getenv("QUORL_TRACE");
    return path && *path;
}

void write(const std::string &text)
{
    if (enabled())
        traceFile().append(prefix() + text + '\n');
}

void error(const std::string &what, const std::string &detail)
{
    write("ERROR " + what + ": " + detail);
}

std::string number(long long value)
{
    return std::to_string(value);
}

std::string quoted(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

std::string quoted(const char16_t *text)
{
    // A null pointer shows as null without quotes, so it differs from an empty text, which shows
    // as two quotes.
    return text ? quoted(QString::fromUtf16(text)) : std::string("null");
}

std::string pointer(const void *value)
{
    return value ? "ptr" : "null";
}

std::string callback(bool set)
{
    return set ? "callback" : "null";
}

std::string masked(const QString &number)
{
    return "****" + number.right(4).toStdString();
}

std::string textLength(const QByteArray &utf8)
{
    return "<text " + std::to_string(utf8.size()) + " bytes>";
}

std::string base64Length(qsizetype chars)
{
    return "<base64 " + std::to_string(chars) + " chars>";
}

Call::Call(const char *function, std::initializer_list<std::string> arguments)
    : m_function(function)
    , m_text(function)
{
    // Function f with the arguments 1 and null becomes f(1, null).
    m_text += '(';
    bool first = true;
    for (const std::string &argument : arguments) {
        if (!first)
            m_text += ", ";
        m_text += argument;
        first = false;
    }
    m_text += ')';
}

Call::~Call()
{
    // Gives a line to a function that has no result to show or returns before result().
    if (!m_written)
        write(m_text);
}

void Call::result(const std::string &shown)
{
    m_written = true;
    write(m_text + " = " + shown);
}

int Call::answer(int value)
{
    result(std::to_string(value));
    return value;
}

}  // namespace quorl::rig::trace
