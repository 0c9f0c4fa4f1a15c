#include "websockettransport.h"

#include "plainframes.h"
#include "textframe.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// QWebChannel message types the transport looks at.
const int initMessageType = 3;
const int debugMessageType = 5;
const int setPropertyMessageType = 9;

// A frame is handed to the socket in slices of at most this size. Each slice is copied into the
// socket's buffer as a block of its own; below the allocator's mapping bound (128 KiB) those blocks
// come from memory used before, instead of being mapped, faulted in and given back for every slice of
// a file's pieces. A preview frame (about 115 KB) is one slice.
const qint64 outgoingSliceBytes = 120 * 1024;

// The channel hands one and the same object to every page's transport in turn (a
// preview frame goes to every page), so the last one is framed once for all of
// them. Transports live on the GUI thread only.
QByteArray compactFrame(const QJsonObject &message)
{
    static QJsonObject lastMessage;
    static QByteArray lastFrame;
    if (lastFrame.isNull() || lastMessage != message) {
        lastMessage = message;
        QByteArray text = plainMessageText(message);
        if (text.isNull())
            text = QJsonDocument(message).toJson(QJsonDocument::Compact);
        lastFrame = textFrame(text);
    }
    return lastFrame;
}

// Transports live on the GUI thread only.
std::vector<WebSocketTransport *> transportsWithQueuedFrames;
// Pages that sent their "init": the channel's transports.
std::vector<WebSocketTransport *> joinedTransports;
int passesQueued = 0;

void removeFrom(std::vector<WebSocketTransport *> &transports, WebSocketTransport *transport)
{
    transports.erase(std::remove(transports.begin(), transports.end(), transport), transports.end());
}

}  // namespace

WebSocketTransport::WebSocketTransport(QWebSocket *socket, QTcpSocket *connection)
    : QWebChannelAbstractTransport(socket)
    , m_socket(socket)
    , m_connection(connection)
{
    socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketTransport::textMessageReceived);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketTransport::deleteLater);
}

WebSocketTransport::~WebSocketTransport()
{
    removeFrom(transportsWithQueuedFrames, this);
    removeFrom(joinedTransports, this);
    m_socket->deleteLater();
}

void WebSocketTransport::sendMessage(const QJsonObject &message)
{
    queueFrame(compactFrame(message));
}

void WebSocketTransport::queueForEveryPage(const QByteArray &frame)
{
    for (WebSocketTransport *transport : joinedTransports)
        transport->queueFrame(frame);
}

void WebSocketTransport::queueFrame(const QByteArray &frame)
{
    if (m_queuedFrames.isEmpty())
        transportsWithQueuedFrames.push_back(this);
    m_queuedFrames.append(frame);
}

void WebSocketTransport::sendFromEventLoop(QAbstractEventDispatcher *dispatcher)
{
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &WebSocketTransport::sendQueuedFrames);
    connect(dispatcher, &QAbstractEventDispatcher::awake, &WebSocketTransport::sendFramesQueuedTooLong);
}

void WebSocketTransport::sendQueuedFrames()
{
    passesQueued = 0;
    for (WebSocketTransport *transport : std::exchange(transportsWithQueuedFrames, {}))
        transport->sendQueued();
}

void WebSocketTransport::sendFramesQueuedTooLong()
{
    if (!transportsWithQueuedFrames.empty() && ++passesQueued >= 2)
        sendQueuedFrames();
}

void WebSocketTransport::sendQueued()
{
    const QVector<QByteArray> frames = std::exchange(m_queuedFrames, {});
    // Nothing may follow the close frame, whichever side sent it; the WebSocket's own frames (the
    // answer to a ping, the close) go into the same connection whole, so frames never interleave.
    if (!m_connection || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    for (const QByteArray &frame : frames) {
        for (qint64 at = 0; at < frame.size(); at += outgoingSliceBytes)
            m_connection->write(frame.constData() + at, qMin(outgoingSliceBytes, frame.size() - at));
    }
    // What the system takes now leaves now; the rest when the socket can take it.
    m_connection->flush();
}

void WebSocketTransport::textMessageReceived(const QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error) {
        qWarning() << "Failed to parse text message as JSON object:" << message << "Error is:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qWarning() << "Received JSON message that is not an object: " << message;
        return;
    }
    const QJsonObject object = document.object();
    const int type = object.value(QStringLiteral("type")).toInt();
    if (type == initMessageType && !m_initRequested) {
        m_initRequested = true;
        joinedTransports.push_back(this);
        emit initRequested(this);
    }
    // Before "init" the page has no objects to route signals or replies to.
    if (!m_initRequested)
        return;
    // The channel writes debug messages into the log as they come, and a
    // property write would change the one object every page shares.
    if (type == debugMessageType || type == setPropertyMessageType) {
        qWarning() << "Dropped a page message of type" << type;
        return;
    }
    // Handed on from a posted event, in order, not from inside the socket's signal: a call may wait
    // in a local event loop, where the page can go and the socket's connection be torn down under
    // the frame it is still reading. The transport itself may go there too: the channel then
    // leaves the call unanswered, and nothing here touches the transport after the signal.
    QMetaObject::invokeMethod(
        this, [this, object] { emit messageReceived(object, this); }, Qt::QueuedConnection);
}
