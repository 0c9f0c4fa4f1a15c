#include "base64pieces.h"

namespace {

// Made in the memory of the reply before when nothing else holds that any more.
void makeReply(QString &reply, QLatin1String tag, const QString &text, int start, int length)
{
    reply.resize(0);
    reply.reserve(tag.size() + length);
    reply.append(tag);
    reply.append(text.constData() + start, length);
}

}  // namespace

void sendBase64Pieces(const QString &text, const std::function<void(const QString &reply)> &send, int pieceSize)
{
    QString reply;
    int start = 0;
    // Each piece is copied out of the text on its own, so that no more than one
    // extra piece is made at a time.
    for (; text.size() - start > pieceSize; start += pieceSize) {
        makeReply(reply, QLatin1String("fileBlockBase64:"), text, start, pieceSize);
        send(reply);
    }
    makeReply(reply, QLatin1String("fileBase64:"), text, start, text.size() - start);
    send(reply);
}
