#include "websocketclientwrapper.h"

#include "websockettransport.h"

#include <QAbstractSocket>
#include <QWebSocket>
#include <QWebSocketServer>

WebSocketClientWrapper::WebSocketClientWrapper(QWebSocketServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    connect(server, &QWebSocketServer::newConnection, this, &WebSocketClientWrapper::handleNewConnection);
}

void WebSocketClientWrapper::handleNewConnection()
{
    QWebSocket *socket = m_server->nextPendingConnection();
    // Small frames (a reply, the first preview frame) go out at once rather than wait for
    // the page's acknowledgement of the frame before (Nagle's algorithm).
    if (auto *connection = socket->findChild<QAbstractSocket *>())
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit clientConnected(new WebSocketTransport(socket));
}
