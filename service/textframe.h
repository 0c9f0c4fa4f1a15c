#pragma once

#include <QByteArray>

// What the service writes to a page for one message: a single final WebSocket text frame, unmasked
// as a server's frames are. It is made once and written to every page as it stands, rather than
// converted to UTF-8 and framed again for each page.

// The frame's header for a payload of `payloadBytes` bytes; the payload follows it.
QByteArray textFrameHeader(qint64 payloadBytes);

// The whole frame for a message's UTF-8 text.
QByteArray textFrame(const QByteArray &utf8Text);
