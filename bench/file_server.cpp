// Qt alone doing what a file transfer does: every text frame names a file, which is read, encoded
// as base64 and sent back in the same pieces the service sends, on the service's event loop.
// Usage: quorl_bench_fileserver PORT
#include "serviceloop.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

constexpr int pieceSize = 20 * 1024 * 1024;

void sendFile(QWebSocket *socket, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLatin1(file.readAll().toBase64());
    int start = 0;
    for (; text.size() - start > pieceSize; start += pieceSize)
        socket->sendTextMessage(QStringLiteral("fileBlockBase64:") + text.mid(start, pieceSize));
    socket->sendTextMessage(QStringLiteral("fileBase64:") + text.mid(start));
}

}  // namespace

int main(int argc, char *argv[])
{
    useServiceEventLoop();
    QApplication application(argc, argv);
    QWebSocketServer server(QStringLiteral("files"), QWebSocketServer::NonSecureMode);
    const quint16 port = static_cast<quint16>(application.arguments().value(1).toUInt());
    if (!server.listen(QHostAddress::LocalHost, port))
        return 1;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&server] {
        QWebSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [socket](const QString &path) { sendFile(socket, path); });
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    });
    QTextStream(stdout) << "listening on " << eventLoopName() << Qt::endl;
    return application.exec();
}
