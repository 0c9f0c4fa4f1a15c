#pragma once

#include <QObject>

class PageListener;
class QTcpSocket;
class QWebSocket;
class WebSocketTransport;

// Wraps every page connection the listener reports in a WebSocketTransport, and reports
// it as a client once the page has sent its "init" message.
class WebSocketClientWrapper : public QObject
{
    Q_OBJECT
public:
    WebSocketClientWrapper(PageListener *listener, QObject *parent = nullptr);

signals:
    // Once per connection, when its page first asks for the channel's objects.
    void clientConnected(WebSocketTransport *client);
    // The last of the clients has gone: no page is connected any more. Emitted on a turn of the
    // event loop after the client's transport was destroyed and the channel dropped it.
    void lastClientDisconnected();

private slots:
    void clientGone();

private:
    void handleNewConnection(QWebSocket *socket, QTcpSocket *connection);

    int m_clientCount = 0;
};
