#pragma once

#include <QString>

#include <functional>

// Longest piece of base64 text one reply carries.
constexpr int base64PieceSize = 20 * 1024 * 1024;

// Sends a long base64 text as replies, in order: every piece but the last as
// "fileBlockBase64:" + piece, the last or only one (an empty text included) as
// "fileBase64:" + rest, so that the pieces joined give the text back. Every reply is made in
// one buffer: a send that lets go of it before returning has the next one made in the same memory.
void sendBase64Pieces(const QString &text, const std::function<void(const QString &reply)> &send,
                      int pieceSize = base64PieceSize);
