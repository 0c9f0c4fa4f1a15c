/*
 * Builds the tray icon with its menu and turns the start at login on or off. Both autostart
 * entries of the menu end in appSelf_starting, which writes or removes a desktop entry and then
 * records the choice in the configuration. The program's path is escaped in two layers on its way
 * into that entry.
 */
#include "quorl_socket.h"

#include "configvalues.h"
#include "enginelog.h"
#include "serviceexit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// $XDG_CONFIG_HOME/autostart/<application name>.desktop, the Linux form of the Run value.
QString autostartEntryPath()
{
    // Drops only the last suffix: "tool.v2.bin" gives "tool.v2".
    const QString applicationName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart/")
           + applicationName + QStringLiteral(".desktop");
}

// An Exec value that runs exactly this path, whatever characters it holds.
QString execValue(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        // These four keep a special meaning inside double quotes. A backslash in the path is
        // doubled here and again below, so it ends up as four.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Added after the loop, so that the enclosing quotes are not escaped themselves. The path
    // /opt/a$b is now "/opt/a\$b", and the next step makes it "/opt/a\\$b".
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Then the escapes of the desktop entry format itself.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

void writeAutostartEntry(const QString &entryPath)
{
    // QSaveFile creates no folders, and the autostart folder may not exist yet.
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    // The text goes to a temporary file that replaces the entry only on commit(), so a failed
    // write leaves an earlier entry as it was.
    QSaveFile entry(entryPath);
    if (!entry.open(QIODevice::WriteOnly))
        return;
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // Both values go into one arg() call: with chained calls, a "%2" in the program's name would
    // be filled in as a marker.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                             .arg(QFileInfo(entryPath).completeBaseName(), execValue(executable));
    entry.write(text.toUtf8());
    entry.commit();
}

} // namespace

void quorl_socket::creatSystemTray()
{
    ENGINE_LOG;
    showAction = new QAction(QStringLiteral("显示主界面"), this);
    autoStartAction = new QAction(QStringLiteral("开机自启"), this);
    cancelAutoStartAction = new QAction(QStringLiteral("取消自启"), this);
    exitAction = new QAction(QStringLiteral("退出"), this);
    // These connections look slots up by name at run time; a renamed slot still compiles, but its
    // menu entry then does nothing.
    connect(showAction, SIGNAL(triggered()), this, SLOT(show()));
    connect(autoStartAction, SIGNAL(triggered()), this, SLOT(appSelfSatrt()));
    connect(cancelAutoStartAction, SIGNAL(triggered()), this, SLOT(appSelfstart_end()));
    connect(exitAction, SIGNAL(triggered()), this, SLOT(on_exitAppAction()));

    trayMenu = new QMenu(this);
    trayMenu->addAction(showAction);
    trayMenu->addAction(autoStartAction);
    trayMenu->addAction(cancelAutoStartAction);
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);

    trayIcon = new QSystemTrayIcon(QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/aphoto.png")), this);
    trayIcon->setToolTip(QStringLiteral("跨浏览器服务程序"));
    // The icon does not take ownership of the menu; the menu's parent deletes it.
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
}

void quorl_socket::appSelf_starting(bool on)
{
    const QString entryPath = autostartEntryPath();
    if (on) {
        writeAutostartEntry(entryPath);
        setConfigValue(g_isAutoStart, QStringLiteral("true"));
    } else {
        // With no entry there, remove() just returns false, so switching off twice ends the same
        // way.
        QFile::remove(entryPath);
        setConfigValue(g_isAutoStart, QStringLiteral("false"));
    }
}

void quorl_socket::appSelfSatrt()
{
    appSelf_starting(true);
}

void quorl_socket::appSelfstart_end()
{
    appSelf_starting(false);
}

void quorl_socket::on_exitAppAction()
{
    ENGINE_LOG;
    exitService(*settingWgt);
}
