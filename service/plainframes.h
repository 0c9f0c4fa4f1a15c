#pragma once

#include <QJsonObject>
#include <QString>

// Frames the channel would write for messages that hold only plain values, made straight from
// them rather than through a JSON document and its UTF-8 bytes. Plain text is text that JSON
// writes as it stands: printable ASCII without quote or backslash. For any other message the
// result is null, and the channel's own writing is to be used.

// A signal with one text argument, compact and with its keys in the channel's order:
// {"args":[text],"object":id,"signal":index,"type":1}.
QString signalFrame(const QString &objectId, int signalIndex, const QString &argument);

// A message whose keys are plain text and whose values are null, true, false, whole numbers of at
// most 2^53 or plain text (a call's response, mostly), compact.
QString plainMessageFrame(const QJsonObject &message);
