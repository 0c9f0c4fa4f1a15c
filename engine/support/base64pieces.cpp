#include "base64pieces.h"

namespace {

QString reply(QLatin1String tag, const QString &text, int start, int length)
{
    QString made;
    made.reserve(tag.size() + length);
    made.append(tag);
    made.append(text.constData() + start, length);
    return made;
}

}  // namespace

void sendBase64Pieces(const QString &text, const std::function<void(const QString &reply)> &send, int pieceSize)
{
    int start = 0;
    // Each piece is copied out of the text on its own, so that no more than one
    // extra piece is made at a time.
    for (; text.size() - start > pieceSize; start += pieceSize)
        send(reply(QLatin1String("fileBlockBase64:"), text, start, pieceSize));
    send(reply(QLatin1String("fileBase64:"), text, start, text.size() - start));
}
