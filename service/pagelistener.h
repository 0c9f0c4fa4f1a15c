#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

class QWebSocketServer;

// Accepts the pages' TCP connections itself and has the WebSocket server upgrade them, so that
// each page's WebSocket comes with the connection under it: the service writes its frames there
// (see WebSocketTransport). The server keeps its part: the handshake, the origin check and the
// WebSocket's life. Connections that have not finished their handshake within the server's
// handshake timeout are closed, as the server does with those it accepts itself.
class PageListener : public QObject
{
    Q_OBJECT
public:
    explicit PageListener(QWebSocketServer *server, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const;

signals:
    // The WebSocket owns the connection and deletes it when it goes.
    void pageConnected(QWebSocket *socket, QTcpSocket *connection);

private:
    void acceptConnections();
    void takeUpgradedConnections();
    QTcpSocket *connectionUnder(const QWebSocket *socket) const;

    QWebSocketServer *m_server;
    QTcpServer m_tcpServer;
};
