#include "loghandler.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kShortestWrittenText = 6;

// A message raised while this thread writes a line (the file layer reporting a
// failure, say) is dropped rather than waiting on the lock it already holds.
thread_local bool t_writing = false;

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

// Opens, appends and closes per line with plain system calls: the engine writes
// two lines per page request, and the relative path spares a working-directory lookup.
bool appendToFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return written;
}

void appendLine(const QString &line)
{
    const QByteArray path = QByteArrayLiteral("log/")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + QByteArrayLiteral(".log");
    const QByteArray bytes = line.toUtf8() + QByteArrayLiteral("\r\n");
    // The folder is looked at only when the file cannot be opened: most lines go to an existing file.
    if (!appendToFile(path, bytes) && QDir().mkdir(logFolderPath()))
        appendToFile(path, bytes);
}

} // namespace

QString logFolderPath()
{
    return QDir::currentPath() + QStringLiteral("/log");
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (t_writing)
        return;
    t_writing = true;
    {
        QMutexLocker locker(&logMutex());
        QString label;
        bool written = true;
        switch (type) {
        case QtDebugMsg:
            label = QStringLiteral("info:");
            break;
        case QtWarningMsg:
            written = false;
            break;
        case QtCriticalMsg:
            label = QStringLiteral("Critical:");
            break;
        case QtFatalMsg:
            label = QStringLiteral("Fatal:");
            break;
        default:
            break;
        }
        if (written && message.size() >= kShortestWrittenText) {
            const QString time = QStringLiteral("(%1)").arg(
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
            appendLine(QStringLiteral("%1 %2 %3").arg(time, label, message));
        }
    }
    t_writing = false;
}
