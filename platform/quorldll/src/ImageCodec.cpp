/*
 * Turns images into encoded bytes and puts bytes on disk as two separate steps. The format is
 * picked by code or by file suffix, and both routes end in one encoder that works in memory.
 * Failures come back as empty bytes or false, so a caller has to test each step before the next.
 */
#include "ImageCodec.h"

#include "quorlDll.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

namespace quorl::dll {

namespace {

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format, quality))
        return {};
    return bytes;
}

}  // namespace

int jpegQuality(int flags)
{
    // Flags are compared whole, not bit by bit: 0x400 gives 85, but 0x480 matches no case and
    // gives 75.
    switch (flags) {
    case 0x80:
        return 50;
    case 0x100:
        return 60;
    case 0x400:
        return 85;
    case 0x800:
        return 95;
    default:
        return 75;
    }
}

QByteArray encodeImage(const QImage &image, int format, int flags)
{
    switch (format) {
    case QUORL_IMAGE_FORMAT_BMP:
        return encode(image, "BMP", -1);
    case QUORL_IMAGE_FORMAT_JPEG:
        return encode(image, "JPG", jpegQuality(flags));
    case QUORL_IMAGE_FORMAT_PNG:
        return encode(image, "PNG", -1);
    default:
        return {};
    }
}

QByteArray encodeForFile(const QImage &image, const QString &path, int flags)
{
    // Lower-casing lets scan.PNG match as well; a name without a suffix falls through to JPEG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return encodeImage(image, QUORL_IMAGE_FORMAT_PNG, flags);
    if (suffix == QLatin1String("bmp"))
        return encodeImage(image, QUORL_IMAGE_FORMAT_BMP, flags);
    return encodeImage(image, QUORL_IMAGE_FORMAT_JPEG, flags);
}

QString localPath(const char16_t *path)
{
    return path ? QString::fromUtf16(path).replace(QLatin1Char('\\'), QLatin1Char('/')) : QString();
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    // The data goes to a temporary file that replaces the target at commit(), so a failure before
    // that leaves an existing target as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace quorl::dll
