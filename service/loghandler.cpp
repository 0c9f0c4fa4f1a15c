#include "loghandler.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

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

void appendLine(const QString &line)
{
    const QString folder = logFolderPath();
    QFile file(folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    // The folder is looked at only when the file cannot be opened: most lines go to an existing file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)
        && (!QDir().mkdir(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Append)))
        return;
    file.write(line.toUtf8());
    file.write("\r\n");
    file.flush();
    file.close();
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
