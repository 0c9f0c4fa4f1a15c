/*
 * Starts the companion program and ends it again. No process id is kept from the start:
 * stopCompanion() searches /proc for processes whose executable is the companion's file, so it
 * also ends one started by an earlier run.
 */
#include "companion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
const int kStopTimeoutMs = 5000;
const int kStopPollMs = 10;
}  // namespace

QString companionProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/serviceCompanion");
}

void startCompanion()
{
    QProcess companion;
    companion.setProgram(companionProgramPath());
    // Starts from the inherited environment because setProcessEnvironment() replaces the whole
    // set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(companionServicePidVariable),
                       QString::number(QCoreApplication::applicationPid()));
    companion.setProcessEnvironment(environment);
    companion.startDetached();
}

QList<qint64> processesRunning(const QString &executablePath)
{
    // The /proc links hold resolved paths, so symbolic links must be resolved here too. A missing
    // file gives an empty path, and the result is an empty list.
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    QList<qint64> found;
    if (wanted.isEmpty())
        return found;
    const QFileInfoList entries = QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.fileName().toLongLong(&isPid);
        if (!isPid || entry.ownerId() != ::getuid())
            continue;
        // A process that has ended (a zombie included) has no executable link.
        if (QFileInfo(entry.filePath() + QStringLiteral("/exe")).symLinkTarget() == wanted)
            found.append(pid);
    }
    return found;
}

void stopCompanion()
{
    const QString program = companionProgramPath();
    for (qint64 pid : processesRunning(program))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // kill() returns before the process is gone, so the list is read again every 10 ms, for at
    // most about 5 seconds.
    const QDeadlineTimer deadline(kStopTimeoutMs);
    while (!processesRunning(program).isEmpty() && !deadline.hasExpired())
        QThread::msleep(kStopPollMs);
}
