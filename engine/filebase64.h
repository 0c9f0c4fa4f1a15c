#pragma once

#include <QString>

#include <functional>

// Reads the file into the camera library's memory and sends its base64 text by
// the piece scheme; sends nothing when the library yields no block or no text.
// The library's text is used in place and given back after the last piece, the block after it.
void sendFileBase64(const QString &nativePath, const std::function<void(const QString &reply)> &send);
