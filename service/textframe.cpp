/*
 * Builds a WebSocket text frame by putting a header of 2, 4 or 10 bytes before the payload.
 */
#include "textframe.h"

namespace {

const char finalTextFrame = char(0x81);
const qint64 largestOneByteLength = 125;
const char twoByteLength = 126;
const char eightByteLength = 127;

}  // namespace

// 125 bytes give 81 7D, with the length in the second byte; 300 bytes give 81 7E 01 2C. For short
// payloads lengthBytes stays 0, so the loop starts at shift -8 and adds nothing.
QByteArray textFrameHeader(qint64 payloadBytes)
{
    QByteArray header;
    header.reserve(10);
    header.append(finalTextFrame);
    int lengthBytes = 0;
    if (payloadBytes <= largestOneByteLength) {
        header.append(char(payloadBytes));
    } else if (payloadBytes <= 0xffff) {
        header.append(twoByteLength);
        lengthBytes = 2;
    } else {
        header.append(eightByteLength);
        lengthBytes = 8;
    }
    // Network byte order.
    for (int shift = 8 * (lengthBytes - 1); shift >= 0; shift -= 8)
        header.append(char((quint64(payloadBytes) >> shift) & 0xff));
    return header;
}

QByteArray textFrame(const QByteArray &utf8Text)
{
    QByteArray frame = textFrameHeader(utf8Text.size());
    frame.append(utf8Text);
    return frame;
}
