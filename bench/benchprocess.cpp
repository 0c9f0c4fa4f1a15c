/*
 * Finds a running program by comparing its canonical path with the target of the exe link under
 * each numeric entry of /proc.
 */
#include "benchprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

qint64 pidOfProgram(const QString &programPath)
{
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == wanted)
            return pid;
    }
    return -1;
}
