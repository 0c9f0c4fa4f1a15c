#include "websocketclientwrapper.h"

#include "websockettransport.h"

#include <QWebSocketServer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

WebSocketClientWrapper::WebSocketClientWrapper(QWebSocketServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    connect(server, &QWebSocketServer::newConnection, this, &WebSocketClientWrapper::handleNewConnection);
    // Small frames (a reply, the end of the first preview frame) go out at once rather than
    // wait for the page's acknowledgement of the frame before (Nagle's algorithm). Accepted
    // connections take the option over from the listening socket.
    const int on = 1;
    setsockopt(int(server->nativeDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void WebSocketClientWrapper::handleNewConnection()
{
    auto *transport = new WebSocketTransport(m_server->nextPendingConnection());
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
