// A bare WebSocket server that sends every text frame back: the floor a page
// call's round trip is measured against, on the service's event loop. Usage: quorl_bench_echo PORT
#include "serviceloop.h"

#include <QApplication>
#include <QHostAddress>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

int main(int argc, char *argv[])
{
    useServiceEventLoop();
    QApplication application(argc, argv);
    QWebSocketServer server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    const quint16 port = static_cast<quint16>(application.arguments().value(1).toUInt());
    if (!server.listen(QHostAddress::LocalHost, port))
        return 1;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&server] {
        QWebSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, &QWebSocket::sendTextMessage);
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    });
    QTextStream(stdout) << "listening on " << eventLoopName() << Qt::endl;
    return application.exec();
}
