#include "companion.h"
#include "configvalues.h"
#include "loghandler.h"
#include "logpruning.h"
#include "logwriter.h"
#include "originpolicy.h"
#include "pagelistener.h"
#include "quorl_socket.h"
#include "registerclass.h"
#include "replyforwarding.h"
#include "singleinstancelock.h"
#include "terminationsignals.h"
#include "websocketclientwrapper.h"
#include "websockettransport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QHostAddress>
#include <QWebChannel>
#include <QWebSocketServer>

#include <malloc.h>

// Objects live on this frame and are destroyed in reverse order of creation:
// bridge, channel, client wrapper, server, engine, lock, application.
int main(int argc, char *argv[])
{
    // Without TZ the C library looks at /etc/localtime again for every local time,
    // and every log line takes one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Qt's own event loop for every thread of the process, not the GLib one: a page call then
    // costs the GUI thread a third fewer system calls (no wake-up per posted event).
    qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(logMessageHandler);
    // Blocks of 128 KiB and more (frames, their JPEG and base64 texts: several a second per
    // camera) are mapped for each use and given back when freed. By default the allocator
    // raises that bound once such a block is freed, and from then on they fragment the
    // preview threads' arenas: the process grew by about a megabyte a minute.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The blocks below that bound (a frame's text on its way to each page, the socket's buffer)
    // are taken and given back for every page and frame: freed memory at the top of the heap is
    // kept for them, rather than given back to the system and faulted in again for the next one.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);

    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // Replies go out when the event loop is about to wait, together with what the request's
    // threads answered meanwhile; their log lines are written after them (connected after):
    // the log costs a reply nothing and is whole whenever the loop waits.
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    WebSocketTransport::sendFromEventLoop(dispatcher);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &flushLog);

    SingleInstanceLock instanceLock;
    if (!instanceLock.tryLock())
        return 0;

    pruneLogFolder();

    // Signals that arrive during start-up wait in the notifier until the event loop runs.
    TerminationSignals terminationSignals;

    // The engine is built here; its constructor creates the settings object, which
    // loads "confing.ini" before the port is read below.
    quorl_socket engine;

    QWebSocketServer server(QStringLiteral("QWebChannel Standalone Server"), QWebSocketServer::NonSecureMode);
    guardOrigins(&server);
    const quint16 port = static_cast<quint16>(configValue(g_listenPort).toInt(nullptr, 10));
    PageListener listener(&server);
    if (!listener.listen(QHostAddress::LocalHost, port)) {
        qFatal("Failed to open web socket server.");
        return 1;
    }

    WebSocketClientWrapper clientWrapper(&listener);
    QWebChannel channel;
    QObject::connect(&clientWrapper, &WebSocketClientWrapper::clientConnected, &channel, &QWebChannel::connectTo);

    registerClass bridge;
    // The engine's five reply signals feed the bridge's reply signals, and the
    // bridge's five request signals feed the engine's slots.
    const QString bridgeId = QStringLiteral("dialog");
    forwardReply(&engine, &quorl_socket::s_sendPrintInfo, &bridge, &registerClass::sendPrintInfo, bridgeId);
    forwardReply(&engine, &quorl_socket::s_sendPriData, &bridge, &registerClass::send_priImgData, bridgeId);
    forwardReply(&engine, &quorl_socket::s_sendSubData, &bridge, &registerClass::send_subImgData, bridgeId);
    forwardReply(&engine, &quorl_socket::s_sendPriPhotoData, &bridge, &registerClass::send_priPhotoData, bridgeId);
    forwardReply(&engine, &quorl_socket::s_sendSubPhotoData, &bridge, &registerClass::send_subPhotoData, bridgeId);
    // String-based as the start-up sequence fixes them: the two know each other only by these signatures.
    QObject::connect(&bridge, SIGNAL(send_htmlLoaded(QString)), &engine, SLOT(htmlLoaded(QString)));
    QObject::connect(&bridge, SIGNAL(send_devChanged(QString)), &engine, SLOT(changeStatus(QString)));
    QObject::connect(&bridge, SIGNAL(send_photoBtnClicked(QString)), &engine, SLOT(onHtmlPhotoBtnClicked(QString)));
    QObject::connect(&bridge, SIGNAL(send_actionType(QString)), &engine, SLOT(getActionType(QString)));
    QObject::connect(&bridge, SIGNAL(send_functionTypes(QString, QString, QString, QString)), &engine,
                     SLOT(getFunctionTypes(QString, QString, QString, QString)));

    channel.registerObject(bridgeId, &bridge);

    // A page that goes away without "closeSignal" still releases the cameras.
    QObject::connect(&clientWrapper, &WebSocketClientWrapper::lastClientDisconnected, &engine,
                     &quorl_socket::lastPageDisconnected);
    QObject::connect(&terminationSignals, &TerminationSignals::exitRequested, &engine, &quorl_socket::on_exitAppAction);

    startCompanion();

    return application.exec();
}
