#pragma once

#include <QWebChannelAbstractTransport>

class QWebSocket;

// Carries QWebChannel messages over one WebSocket, one compact JSON object per
// text frame. The socket owns the transport; the transport ends with the connection.
//
// What a page may send is narrowed here: nothing reaches the channel before the
// page's "init" message, property writes and the channel's debug messages are
// dropped, and a message above maxIncomingMessageBytes closes the connection.
class WebSocketTransport : public QWebChannelAbstractTransport
{
    Q_OBJECT
public:
    // Well above the largest legitimate argument (a base64 image).
    static const qint64 maxIncomingMessageBytes = 64 * 1024 * 1024;

    explicit WebSocketTransport(QWebSocket *socket);
    ~WebSocketTransport() override;

    void sendMessage(const QJsonObject &message) override;

    // Whether a frame was written since the last call. The sockets hand frames to the system
    // on the event loop's next turn, together with whatever was answered meanwhile.
    static bool takeFramesWritten();

signals:
    // The page's first "init" message has arrived; it is handed to the channel
    // right after this signal, so the channel attached here answers it.
    void initRequested(WebSocketTransport *transport);

private slots:
    void textMessageReceived(const QString &message);

private:
    QWebSocket *m_socket;
    bool m_initRequested = false;
};
