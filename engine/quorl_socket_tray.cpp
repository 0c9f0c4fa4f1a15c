/*
 * Puts an icon in the system tray and turns its menu choices and double clicks into calls on this
 * window. Setup builds the actions, then the menu that lists them, then the icon that carries the
 * menu; from there Qt's signals drive the rest. Both autostart choices meet in one function, which
 * changes the autostart entry and then the configuration value.
 */
#include "quorl_socket.h"

#include "autostartentry.h"
#include "configvalues.h"
#include "enginelog.h"
#include "replytags.h"
#include "serviceexit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

void quorl_socket::creatSystemTray()
{
    ENGINE_LOG;
    // The window is the parent because neither QMenu::addAction nor setContextMenu takes
    // ownership; it deletes the actions, the menu and the icon.
    showAction = new QAction(QStringLiteral("显示主界面"), this);
    autoStartAction = new QAction(QStringLiteral("开机自启"), this);
    cancelAutoStartAction = new QAction(QStringLiteral("取消自启"), this);
    exitAction = new QAction(QStringLiteral("退出"), this);
    connect(showAction, &QAction::triggered, this, &QWidget::show);
    connect(autoStartAction, &QAction::triggered, this, &quorl_socket::appSelfSatrt);
    connect(cancelAutoStartAction, &QAction::triggered, this, &quorl_socket::appSelfstart_end);
    connect(exitAction, &QAction::triggered, this, &quorl_socket::on_exitAppAction);

    trayMenu = new QMenu(this);
    trayMenu->addAction(showAction);
    trayMenu->addAction(autoStartAction);
    trayMenu->addAction(cancelAutoStartAction);
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);

    // The image is looked up beside the executable, so the directory the service was started from
    // does not matter.
    trayIcon = new QSystemTrayIcon(QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/aphoto.png")), this);
    trayIcon->setToolTip(QStringLiteral("跨浏览器服务程序"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &quorl_socket::iconIsActived);
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
    // Without a tray the service runs on unseen; SIGTERM still takes the exit entry's path.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        ENGINE_LOG << "no system tray: the service runs without its icon";
}

// A double click also restores a minimised window, as showNormal clears that state; other
// activations are only logged.
void quorl_socket::iconIsActived(QSystemTrayIcon::ActivationReason reason)
{
    ENGINE_LOG;
    if (reason == QSystemTrayIcon::DoubleClick)
        showNormal();
}

// No button carries these names and nothing connects this slot; kept for the buttons a form may add.
void quorl_socket::onBtnsClicked()
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    if (!button)
        return;
    button->setChecked(true);
    const QString name = button->objectName();
    if (name == QLatin1String("btn_open"))
        htmlLoaded(QLatin1String(twoCameraMode));
    else if (name == QLatin1String("btn_close"))
        getActionType(QLatin1String(closePageAction));
    else if (name == QLatin1String("btn_luxiangPri"))
        getActionType(QLatin1String(startPriOrderAction));
    else if (name == QLatin1String("btn_tingzhiPri"))
        getActionType(QLatin1String(stopPriRecordAction));
    else if (name == QLatin1String("btn_scan"))
        getActionType(QLatin1String(uploadStillsAction));
}

void quorl_socket::appSelf_starting(bool on)
{
    if (on) {
        writeAutostartEntry();
        setConfigValue(g_isAutoStart, QStringLiteral("true"));
    } else {
        removeAutostartEntry();
        setConfigValue(g_isAutoStart, QStringLiteral("false"));
    }
}

// Takes no argument because triggered carries the action's checked state, which is false for these
// uncheckable actions; connected directly, appSelf_starting would get false and switch autostart
// off.
void quorl_socket::appSelfSatrt()
{
    appSelf_starting(true);
}

void quorl_socket::appSelfstart_end()
{
    appSelf_starting(false);
}

// settingWgt is dereferenced here, so it must exist before the exit entry can be chosen.
void quorl_socket::on_exitAppAction()
{
    ENGINE_LOG;
    exitService(*settingWgt);
}
