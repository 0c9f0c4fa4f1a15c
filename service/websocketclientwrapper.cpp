#include "websocketclientwrapper.h"

#include "pagelistener.h"
#include "websockettransport.h"

WebSocketClientWrapper::WebSocketClientWrapper(PageListener *listener, QObject *parent)
    : QObject(parent)
{
    connect(listener, &PageListener::pageConnected, this, &WebSocketClientWrapper::handleNewConnection);
}

void WebSocketClientWrapper::handleNewConnection(QWebSocket *socket, QTcpSocket *connection)
{
    auto *transport = new WebSocketTransport(socket, connection);
    // The channel sends its signals to every transport it knows: a page joins it
    // only when it asks to, so that it never sees frames for objects it has not got yet.
    connect(transport, &WebSocketTransport::initRequested, this, [this](WebSocketTransport *client) {
        ++m_clientCount;
        // Queued: `destroyed` comes from inside the transport's destructor, while the channel still
        // sends to it. The release of a page waits for the terminal service in a local event loop,
        // whose preview frames would reach the half-destroyed transport; on the next turn the
        // channel has let it go.
        connect(client, &QObject::destroyed, this, &WebSocketClientWrapper::clientGone, Qt::QueuedConnection);
        emit clientConnected(client);
    });
}

void WebSocketClientWrapper::clientGone()
{
    if (--m_clientCount == 0)
        emit lastClientDisconnected();
}
