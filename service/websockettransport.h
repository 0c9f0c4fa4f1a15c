#pragma once

#include <QWebChannelAbstractTransport>

class QWebSocket;

// Carries QWebChannel messages over one WebSocket, one compact JSON object per
// text frame. The socket owns the transport; the transport ends with the connection.
class WebSocketTransport : public QWebChannelAbstractTransport
{
    Q_OBJECT
public:
    explicit WebSocketTransport(QWebSocket *socket);
    ~WebSocketTransport() override;

    void sendMessage(const QJsonObject &message) override;

private slots:
    void textMessageReceived(const QString &message);

private:
    QWebSocket *m_socket;
};
