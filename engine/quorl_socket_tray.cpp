#include "quorl_socket.h"

#include "autostartentry.h"
#include "configvalues.h"
#include "enginelog.h"
#include "serviceexit.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

void quorl_socket::creatSystemTray()
{
    ENGINE_LOG;
    showAction = new QAction(QStringLiteral("显示主界面"), this);
    autoStartAction = new QAction(QStringLiteral("开机自启"), this);
    cancelAutoStartAction = new QAction(QStringLiteral("取消自启"), this);
    exitAction = new QAction(QStringLiteral("退出"), this);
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
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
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
