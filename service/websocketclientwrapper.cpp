#include "websocketclientwrapper.h"

#include "websockettransport.h"

#include <QWebSocketServer>

WebSocketClientWrapper::WebSocketClientWrapper(QWebSocketServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    connect(server, &QWebSocketServer::newConnection, this, &WebSocketClientWrapper::handleNewConnection);
}

void WebSocketClientWrapper::handleNewConnection()
{
    auto *transport = new WebSocketTransport(m_server->nextPendingConnection());
    // The channel sends its signals to every transport it knows: a page joins it
    // only when it asks to, so that it never sees frames for objects it has not got yet.
    connect(transport, &WebSocketTransport::initRequested, this, [this](WebSocketTransport *client) {
        ++m_clientCount;
        connect(client, &QObject::destroyed, this, &WebSocketClientWrapper::clientGone);
        emit clientConnected(client);
    });
}

void WebSocketClientWrapper::clientGone()
{
    if (--m_clientCount == 0)
        emit lastClientDisconnected();
}
