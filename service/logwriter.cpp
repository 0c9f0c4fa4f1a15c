#include "logwriter.h"

#include <QLocale>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Messages raised while a thread writes lines (the file layer reporting a failure,
// say) are dropped, never written into the middle of what is being written.
thread_local bool t_writingLines = false;

// Should the writer fall behind, the callers write the queue themselves, a few milliseconds
// at a time.
const size_t kMostQueuedLines = 256;

// Formats and appends lines; used under the writer's file lock only. It uses no Qt
// globals (the locale's day names are taken once, when it is made), because at exit it
// still writes while the process's statics are being destroyed.
class LineFile
{
public:
    LineFile()
    {
        const QLocale locale = QLocale::system();
        for (int day = 0; day < 7; ++day)
            m_dayNames[day] = locale.dayName(day == 0 ? 7 : day, QLocale::ShortFormat).toUtf8();
    }

    void append(const LogLine &line)
    {
        const QByteArray bytes = timeText(line.secondsSinceEpoch) + ' ' + line.label.toUtf8() + ' ' + line.text.toUtf8()
                                 + QByteArrayLiteral("\r\n");
        // The folder is looked at only when the file cannot be opened: most lines go to an existing file.
        if (!appendToFile(bytes) && ::mkdir("log", 0777) == 0)
            appendToFile(bytes);
    }

private:
    // "(yyyy-MM-dd hh:mm:ss ddd)" in local time; it and the day's file name change at most once a second.
    const QByteArray &timeText(qint64 seconds)
    {
        if (seconds == m_second && !m_timeText.isEmpty())
            return m_timeText;
        const time_t time = static_cast<time_t>(seconds);
        tm local{};
        localtime_r(&time, &local);
        char text[64];
        std::snprintf(text, sizeof text, "(%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        m_second = seconds;
        m_timeText = QByteArray(text) + m_dayNames[local.tm_wday] + ')';
        m_path = QByteArrayLiteral("log/") + m_timeText.mid(1, 10) + QByteArrayLiteral(".log");
        return m_timeText;
    }

    // Plain system calls; the relative path spares a working-directory lookup.
    bool appendToFile(const QByteArray &bytes) const
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        return written;
    }

    // By the C library's count: Sunday first.
    std::array<QByteArray, 7> m_dayNames;
    qint64 m_second = 0;
    QByteArray m_timeText;
    QByteArray m_path;
};

class LogWriter
{
public:
    static LogWriter &instance()
    {
        // Never destroyed: threads may still log while the process's statics go.
        static LogWriter *const writer = [] {
            auto *created = new LogWriter;
            std::atexit([] { LogWriter::instance().stop(); });
            return created;
        }();
        return *writer;
    }

    void queue(LogLine line)
    {
        if (t_writingLines)
            return;
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (m_stopped) {
            lock.unlock();
            writeNow(std::move(line));
            return;
        }
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(line));
        const bool full = m_queue.size() >= kMostQueuedLines;
        lock.unlock();
        if (full)
            flush();
        else if (wasEmpty)
            m_wake.notify_one();
    }

    void writeNow(const LogLine &line)
    {
        if (t_writingLines)
            return;
        const std::lock_guard<std::mutex> fileLock(m_fileMutex);
        t_writingLines = true;
        writeQueued();
        m_file.append(line);
        t_writingLines = false;
    }

    void flush()
    {
        if (t_writingLines)
            return;
        const std::lock_guard<std::mutex> fileLock(m_fileMutex);
        t_writingLines = true;
        writeQueued();
        t_writingLines = false;
    }

private:
    LogWriter()
        : m_thread([this] { run(); })
    {
    }

    void run()
    {
        // A batch thread does not preempt the thread that woke it: on a busy processor the
        // caller goes on with its request and writes what is left itself before its reply.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        t_writingLines = true;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_queueMutex);
                m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopped; });
                if (m_queue.empty())
                    return;
            }
            const std::lock_guard<std::mutex> fileLock(m_fileMutex);
            writeQueued();
        }
    }

    // Under the file lock, taken before the queue's so that lines are written in order.
    void writeQueued()
    {
        std::vector<LogLine> lines;
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            lines.swap(m_queue);
        }
        for (const LogLine &line : lines)
            m_file.append(line);
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            m_stopped = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        flush();
    }

    std::mutex m_fileMutex;
    LineFile m_file;
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::vector<LogLine> m_queue;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace

void writeLogLineLater(LogLine line)
{
    LogWriter::instance().queue(std::move(line));
}

void writeLogLineNow(LogLine line)
{
    LogWriter::instance().writeNow(std::move(line));
}

void flushLog()
{
    LogWriter::instance().flush();
}
