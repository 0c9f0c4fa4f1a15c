#include "pagelistener.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const char handshakeTimerName[] = "handshakeTimeout";

}  // namespace

PageListener::PageListener(QWebSocketServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    connect(&m_tcpServer, &QTcpServer::newConnection, this, &PageListener::acceptConnections);
    connect(server, &QWebSocketServer::newConnection, this, &PageListener::takeUpgradedConnections);
}

bool PageListener::listen(const QHostAddress &address, quint16 port)
{
    if (!m_tcpServer.listen(address, port))
        return false;
    // Small frames (a reply, the end of the first preview frame) go out at once rather than
    // wait for the page's acknowledgement of the frame before (Nagle's algorithm). Accepted
    // connections take the option over from the listening socket.
    const int on = 1;
    setsockopt(int(m_tcpServer.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

quint16 PageListener::serverPort() const
{
    return m_tcpServer.serverPort();
}

void PageListener::acceptConnections()
{
    while (QTcpSocket *connection = m_tcpServer.nextPendingConnection()) {
        // The server deletes a connection it refuses or that closes during the handshake.
        auto *handshakeTimer = new QTimer(connection);
        handshakeTimer->setObjectName(QLatin1String(handshakeTimerName));
        handshakeTimer->setSingleShot(true);
        connect(handshakeTimer, &QTimer::timeout, connection, &QTcpSocket::close);
        handshakeTimer->start(m_server->handshakeTimeoutMS());
        m_server->handleConnection(connection);
    }
}

void PageListener::takeUpgradedConnections()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        QTcpSocket *connection = connectionUnder(socket);
        if (!connection) {
            qWarning() << "Dropped a page whose connection closed during its handshake";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        delete connection->findChild<QTimer *>(QLatin1String(handshakeTimerName), Qt::FindDirectChildrenOnly);
        emit pageConnected(socket, connection);
    }
}

// Accepted connections stay the TCP server's children while their WebSocket lives; the two ends
// of a live connection name it.
QTcpSocket *PageListener::connectionUnder(const QWebSocket *socket) const
{
    const QList<QTcpSocket *> connections =
        m_tcpServer.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *connection : connections) {
        if (connection->state() == QAbstractSocket::ConnectedState && connection->peerPort() == socket->peerPort()
            && connection->peerAddress() == socket->peerAddress())
            return connection;
    }
    return nullptr;
}
