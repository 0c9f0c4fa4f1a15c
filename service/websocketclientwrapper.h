#pragma once

#include <QObject>

class QWebSocketServer;
class WebSocketTransport;

// Wraps every connection the server accepts in a WebSocketTransport.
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
