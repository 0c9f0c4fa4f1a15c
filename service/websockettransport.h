#pragma once

#include <QPointer>
#include <QTcpSocket>
#include <QVector>
#include <QWebChannelAbstractTransport>

class QAbstractEventDispatcher;
class QWebSocket;

// Carries QWebChannel messages over one WebSocket, one compact JSON object per
// text frame. The socket owns the transport; the transport ends with the connection.
// Frames are made once (see textframe.h) and written to the TCP connection under the
// socket; the socket itself reads, answers pings and closes.
//
// What a page may send is narrowed here: nothing reaches the channel before the
// page's "init" message, property writes and the channel's debug messages are
// dropped, and a message above maxIncomingMessageBytes closes the connection. The
// channel gets each message from a posted event, never from inside the socket's signal.
class WebSocketTransport : public QWebChannelAbstractTransport
{
    Q_OBJECT
public:
    // Well above the largest legitimate argument (a base64 image).
    static const qint64 maxIncomingMessageBytes = 64 * 1024 * 1024;

    // `connection` is the TCP connection `socket` was upgraded from (see PageListener).
    WebSocketTransport(QWebSocket *socket, QTcpSocket *connection);
    ~WebSocketTransport() override;

    // Queues the frame; the GUI thread's event loop sends it (see sendFromEventLoop).
    void sendMessage(const QJsonObject &message) override;

    // Queues a WebSocket frame (see textframe.h) whose message is made as the channel makes it,
    // for every page that joined the channel (sent its "init"), as the channel's broadcast of a
    // signal does.
    static void queueForEveryPage(const QByteArray &frame);

    // Every page's queued frames are handed to its connection and written when the GUI thread's
    // event loop is about to wait, that is once nothing posted to it is left: a call's
    // response then leaves in one write with whatever the request's threads answered
    // meanwhile, and the loop needs no further turn to send it. A loop that events posted by
    // threads keep from waiting sends frames that stayed queued a whole turn as its next turn
    // begins. Slots connected to the dispatcher after this call run after the frames left.
    static void sendFromEventLoop(QAbstractEventDispatcher *dispatcher);

signals:
    // The page's first "init" message has arrived; it is handed to the channel
    // right after this signal, so the channel attached here answers it.
    void initRequested(WebSocketTransport *transport);

private slots:
    void textMessageReceived(const QString &message);

private:
    static void sendQueuedFrames();
    static void sendFramesQueuedTooLong();
    void queueFrame(const QByteArray &frame);
    void sendQueued();

    QWebSocket *m_socket;
    // Gone before the transport only when the listener goes first, as the program ends.
    QPointer<QTcpSocket> m_connection;
    QVector<QByteArray> m_queuedFrames;
    bool m_initRequested = false;
};
