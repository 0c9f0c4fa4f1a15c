#include "websockettransport.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

namespace {

// The channel hands one and the same object to every page's transport in turn (a
// preview frame goes to every page), so the last one is serialised once for all of
// them. Transports live on the GUI thread only.
QString compactText(const QJsonObject &message)
{
    static QJsonObject lastMessage;
    static QString lastText;
    if (lastText.isNull() || lastMessage != message) {
        lastMessage = message;
        lastText = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    return lastText;
}

} // namespace

WebSocketTransport::WebSocketTransport(QWebSocket *socket)
    : QWebChannelAbstractTransport(socket)
    , m_socket(socket)
{
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketTransport::textMessageReceived);
    connect(socket, &QWebSocket::disconnected, this, &WebSocketTransport::deleteLater);
}

WebSocketTransport::~WebSocketTransport()
{
    m_socket->deleteLater();
}

void WebSocketTransport::sendMessage(const QJsonObject &message)
{
    m_socket->sendTextMessage(compactText(message));
}

void WebSocketTransport::textMessageReceived(const QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error) {
        qWarning() << "Failed to parse text message as JSON object:" << message << "Error is:"
                   << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qWarning() << "Received JSON message that is not an object: " << message;
        return;
    }
    emit messageReceived(document.object(), this);
}
