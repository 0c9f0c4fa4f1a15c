#include "logwriter.h"

#include <QLocale>

#include <array>
#include <chrono>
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

// The flushing thread writes its own lines before it waits; the writer's thread writes them
// only when they waited this long (a request that blocks), so that a hang still leaves them.
const std::chrono::milliseconds kLongestFlushWait(50);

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

    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;
    ~LineFile() { closeFile(); }

    // One append per day file that the lines fall on.
    void append(const std::vector<LogLine> &lines)
    {
        QByteArray bytes;
        for (const LogLine &line : lines) {
            const QByteArray path = m_path;
            const QByteArray &time = timeText(line.secondsSinceEpoch);
            if (path != m_path && !bytes.isEmpty()) {
                appendToFileOrFolder(path, bytes);
                bytes.clear();
            }
            bytes += time;
            bytes += ' ';
            bytes += line.label.toUtf8();
            bytes += ' ';
            bytes += line.text.toUtf8();
            bytes += "\r\n";
        }
        if (!bytes.isEmpty())
            appendToFileOrFolder(m_path, bytes);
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

    // The folder is looked at only when the file cannot be opened: most lines go to an existing file.
    void appendToFileOrFolder(const QByteArray &path, const QByteArray &bytes)
    {
        if (!appendToFile(path, bytes) && ::mkdir("log", 0777) == 0)
            appendToFile(path, bytes);
    }

    // The file stays open for the lines of the second it was opened in, unless it was deleted
    // meanwhile: a busy second costs a status check and a write per batch, not an open, a
    // write and a close. Plain system calls; the relative path spares a working-directory lookup.
    bool appendToFile(const QByteArray &path, const QByteArray &bytes)
    {
        struct stat status
        {
        };
        if (m_fd >= 0
            && (path != m_openPath || m_second != m_openSecond || ::fstat(m_fd, &status) != 0 || status.st_nlink == 0))
            closeFile();
        if (m_fd < 0) {
            m_fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (m_fd < 0)
                return false;
            m_openPath = path;
            m_openSecond = m_second;
        }
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size())
            return true;
        closeFile();
        return false;
    }

    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // By the C library's count: Sunday first.
    std::array<QByteArray, 7> m_dayNames;
    qint64 m_second = 0;
    QByteArray m_timeText;
    QByteArray m_path;
    int m_fd = -1;
    QByteArray m_openPath;
    qint64 m_openSecond = 0;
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
        if (m_queue.empty())
            m_firstQueuedAt = std::chrono::steady_clock::now();
        m_queue.push_back(std::move(line));
        const bool fromFlushingThread = std::this_thread::get_id() == m_flushingThread;
        m_otherThreadsQueued = m_otherThreadsQueued || !fromFlushingThread;
        // The flushing thread's lines wake the writer only to start its wait.
        const bool wake = !fromFlushingThread || m_writerIdle;
        const bool full = m_queue.size() >= kMostQueuedLines;
        lock.unlock();
        if (full)
            writeAllQueued();
        else if (wake)
            m_wake.notify_one();
    }

    void writeNow(const LogLine &line)
    {
        if (t_writingLines)
            return;
        const std::lock_guard<std::mutex> fileLock(m_fileMutex);
        t_writingLines = true;
        writeQueued();
        m_file.append({line});
        t_writingLines = false;
    }

    // The calling thread becomes the one whose lines wait for its flush.
    void flush()
    {
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            m_flushingThread = std::this_thread::get_id();
        }
        writeAllQueued();
    }

private:
    LogWriter()
        : m_thread([this] { run(); })
    {
    }

    void run()
    {
        // A batch thread does not preempt the thread that woke it.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        t_writingLines = true;
        std::unique_lock<std::mutex> lock(m_queueMutex);
        // Once woken, the writer watches the queue for a while before it idles again, so that
        // a busy flushing thread does not wake it for each request.
        bool watching = false;
        for (;;) {
            if (m_queue.empty()) {
                if (m_stopped)
                    return;
                if (watching) {
                    watching = false;
                    m_wake.wait_for(lock, kLongestFlushWait);
                    continue;
                }
                m_writerIdle = true;
                m_wake.wait(lock);
                m_writerIdle = false;
                watching = true;
                continue;
            }
            const auto due = m_otherThreadsQueued ? m_firstQueuedAt : m_firstQueuedAt + kLongestFlushWait;
            if (!m_stopped && std::chrono::steady_clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            lock.unlock();
            {
                const std::lock_guard<std::mutex> fileLock(m_fileMutex);
                writeQueued();
            }
            lock.lock();
            watching = true;
        }
    }

    // The file lock also waits for lines the writer's thread is writing.
    void writeAllQueued()
    {
        if (t_writingLines)
            return;
        const std::lock_guard<std::mutex> fileLock(m_fileMutex);
        t_writingLines = true;
        writeQueued();
        t_writingLines = false;
    }

    // Under the file lock, taken before the queue's so that lines are written in order.
    void writeQueued()
    {
        std::vector<LogLine> lines;
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            lines.swap(m_queue);
            m_otherThreadsQueued = false;
        }
        if (!lines.empty())
            m_file.append(lines);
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
        writeAllQueued();
    }

    std::mutex m_fileMutex;
    LineFile m_file;
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::vector<LogLine> m_queue;
    std::chrono::steady_clock::time_point m_firstQueuedAt;
    bool m_otherThreadsQueued = false;
    std::thread::id m_flushingThread;
    bool m_writerIdle = false;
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
