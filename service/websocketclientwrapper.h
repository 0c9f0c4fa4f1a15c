#pragma once

#include <QObject>

class QWebSocketServer;
class WebSocketTransport;

// Wraps every connection the server accepts in a WebSocketTransport, and reports
// it as a client once the page has sent its "init" message. Made for a server that
// listens already (it sets the listening socket's options).
class WebSocketClientWrapper : public QObject
{
    Q_OBJECT
public:
    WebSocketClientWrapper(QWebSocketServer *server, QObject *parent = nullptr);

signals:
    // Once per connection, when its page first asks for the channel's objects.
    void clientConnected(WebSocketTransport *client);
    // The last of the clients has gone: no page is connected any more. Emitted on a turn of the
    // event loop after the client's transport was destroyed and the channel dropped it.
    void lastClientDisconnected();

private slots:
    void handleNewConnection();
    void clientGone();

private:
    QWebSocketServer *m_server;
    int m_clientCount = 0;
};
