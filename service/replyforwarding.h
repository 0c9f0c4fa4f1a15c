#pragma once

#include "plainframes.h"
#include "registerclass.h"
#include "websockettransport.h"

#include <QMetaMethod>

// Forwards an engine's reply signal to the bridge's signal of the same text, as connecting the one
// to the other would. While the channel listens to the bridge's signal, a reply that JSON writes
// as it stands (a preview frame, a file's piece, most replies) is framed here, as the channel
// frames it, and queued for every page that joined the channel, where the channel's broadcast
// would queue it; the channel would make it a JSON value, a JSON document and UTF-16 text again
// first. Every other reply takes the channel's way.
template <typename Engine>
void forwardReply(Engine *engine, void (Engine::*reply)(QString), registerClass *bridge,
                  void (registerClass::*bridgeSignal)(QString), const QString &objectId)
{
    const QMetaMethod method = QMetaMethod::fromSignal(bridgeSignal);
    QObject::connect(engine, reply, bridge, [=](const QString &text) {
        if (bridge->isListenedTo(method)) {
            const QByteArray frame = signalFrame(objectId, method.methodIndex(), text);
            if (!frame.isNull()) {
                WebSocketTransport::queueForEveryPage(frame);
                return;
            }
        }
        emit(bridge->*bridgeSignal)(text);
    });
}
