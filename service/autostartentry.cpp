/*
 * Writes or removes the desktop entry that starts this program at login. Both operations derive
 * the path from the executable's base name, so a renamed executable uses another entry.
 */
#include "autostartentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString autostartEntryPath()
{
    const QString applicationName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart/")
           + applicationName + QStringLiteral(".desktop");
}

}  // namespace

void writeAutostartEntry()
{
    const QString entryPath = autostartEntryPath();
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    // The text goes to a temporary file that replaces the entry only on commit, so a failed write
    // keeps the old entry.
    QSaveFile entry(entryPath);
    if (!entry.open(QIODevice::WriteOnly))
        return;
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The two-argument arg() fills both places in one pass, so a percent sign in the name is not
    // taken for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                             .arg(QFileInfo(entryPath).completeBaseName(), desktopExecValue(executable));
    entry.write(text.toUtf8());
    entry.commit();
}

void removeAutostartEntry()
{
    QFile::remove(autostartEntryPath());
}

// Backslashes are doubled before the line-break and tab escapes add their own. For example,
// /opt/a$b is quoted as "/opt/a\$b" and ends as "/opt/a\\$b".
QString desktopExecValue(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Then the escapes of the desktop entry format itself.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}
