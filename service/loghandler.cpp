#include "loghandler.h"

#include "logwriter.h"

#include <QDateTime>
#include <QDir>

namespace {

const int kShortestWrittenText = 6;

}  // namespace

QString logFolderPath()
{
    return QDir::currentPath() + QStringLiteral("/log");
}

// Only the choice of what to write happens on the caller's thread; the line is
// formatted and written by the log writer, a fatal one before the process ends.
void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QString label;
    switch (type) {
    case QtDebugMsg:
        label = QStringLiteral("info:");
        break;
    case QtWarningMsg:
        return;
    case QtCriticalMsg:
        label = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        label = QStringLiteral("Fatal:");
        break;
    default:
        break;
    }
    if (message.size() < kShortestWrittenText)
        return;
    LogLine line{QDateTime::currentSecsSinceEpoch(), label, message};
    if (type == QtFatalMsg)
        writeLogLineNow(std::move(line));
    else
        writeLogLineLater(std::move(line));
}
