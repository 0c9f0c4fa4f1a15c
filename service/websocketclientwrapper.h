#pragma once

#include <QObject>

class QWebSocketServer;
class WebSocketTransport;

// Wraps every connection the server accepts in a WebSocketTransport. Made for a server
// that listens already (it sets the listening socket's options).
class WebSocketClientWrapper : public QObject
{
    Q_OBJECT
public:
    WebSocketClientWrapper(QWebSocketServer *server, QObject *parent = nullptr);

signals:
    void clientConnected(WebSocketTransport *client);

private slots:
    void handleNewConnection();

private:
    QWebSocketServer *m_server;
};
