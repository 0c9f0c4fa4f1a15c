/*
 * Deletes log files by the date in their name, not their modification time; the overload without
 * arguments supplies the log folder and the current date.
 */
#include "logpruning.h"

#include "loghandler.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const int kKeptDays = 30;
}

void pruneLogFolder()
{
    pruneLogFolder(logFolderPath(), QDate::currentDate());
}

void pruneLogFolder(const QString &folder, const QDate &today)
{
    // A file dated exactly 30 days back stays; one dated 31 days back goes.
    const QDate cutOff = today.addDays(-kKeptDays);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo &file : files) {
        const QString stem = file.fileName().section(QLatin1Char('.'), 0, 0);
        const QDate date = QDate::fromString(stem, QStringLiteral("yyyy-MM-dd"));
        // A name that is no date counts as older than every date.
        if (!date.isValid() || date < cutOff)
            QFile::remove(file.absoluteFilePath());
    }
}
