#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Messages the channel would write, made straight from plain values rather than through a JSON
// document. Plain text is text that JSON writes as it stands: printable ASCII without quote or
// backslash. For any other message the result is null, and the channel's own writing is to be used.

// A signal with one text argument as the WebSocket frame that carries it to a page (see
// textframe.h); its text is compact, with the keys in the channel's order:
// {"args":[text],"object":id,"signal":index,"type":1}.
QByteArray signalFrame(const QString &objectId, int signalIndex, const QString &argument);

// The compact text of a message whose keys are plain text and whose values are null, true, false,
// whole numbers of at most 2^53 or plain text (a call's response, mostly).
QByteArray plainMessageText(const QJsonObject &message);
