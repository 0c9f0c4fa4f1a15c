#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Encoding images and writing files for the image and memory calls.
namespace quorl::dll {

// JPEG quality chosen by the flags of QuorlImage_GetBase64 and QuorlImage_Save.
int jpegQuality(int flags);
// Encoded bytes in a format code (QUORL_IMAGE_FORMAT_*); empty for an unknown code or a failure.
QByteArray encodeImage(const QImage &image, int format, int flags);
// Encoded bytes in the format the file name asks for (JPEG unless .png or .bmp).
QByteArray encodeForFile(const QImage &image, const QString &path, int flags);
// A caller's path in this platform's form: either separator is accepted.
QString localPath(const char16_t *path);
// Writes the whole file or nothing; false when the folder is missing or the write fails.
bool writeWholeFile(const QString &path, const QByteArray &bytes);

}  // namespace quorl::dll
