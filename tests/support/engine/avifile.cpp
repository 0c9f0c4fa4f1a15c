/*
 * Walks the RIFF chunks of an AVI that is read whole into memory, and fills the result as they
 * pass. One walker serves both levels: the outer pass finds the top-level lists, and nested passes
 * search the header list for audio and the frame list for a picture.
 */
#include "avifile.h"

#include <QFile>
#include <QtEndian>

namespace {

quint32 u32At(const QByteArray &bytes, qint64 at)
{
    // A read past the end gives 0, so a header cut short yields zero fields.
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

QByteArray idAt(const QByteArray &bytes, qint64 at)
{
    return bytes.mid(int(at), 4);
}

// Calls visit(id, data start, data size) for each chunk from `begin` to `end`.
template <typename Visit>
void forEachChunk(const QByteArray &bytes, qint64 begin, qint64 end, Visit visit)
{
    for (qint64 at = begin; at + 8 <= end;) {
        const quint32 size = u32At(bytes, at + 4);
        // A chunk claiming more bytes than its range holds ends the walk, so a half-written one is
        // never visited.
        if (at + 8 + size > end)
            return;
        visit(idAt(bytes, at), at + 8, qint64(size));
        // Chunks start at even offsets: a 5-byte chunk moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
}

}  // namespace

AviFile readAvi(const QString &path)
{
    AviFile avi;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return avi;
    const QByteArray bytes = file.readAll();
    avi.size = bytes.size();
    if (idAt(bytes, 0) != "RIFF" || idAt(bytes, 8) != "AVI ")
        return avi;

    bool header = false;
    bool frames = false;
    forEachChunk(bytes, 12, bytes.size(), [&](const QByteArray &id, qint64 data, qint64 size) {
        if (id == "idx1")
            avi.indexed = true;
        if (id != "LIST")
            return;
        const QByteArray list = idAt(bytes, data);
        if (list == "hdrl" && idAt(bytes, data + 4) == "avih") {
            // Skips the list type, the chunk id and its size, 4 bytes each.
            const qint64 avih = data + 12;
            header = true;
            avi.totalFrames = u32At(bytes, avih + 16);
            avi.frameSize = QSize(int(u32At(bytes, avih + 32)), int(u32At(bytes, avih + 36)));
            forEachChunk(bytes, data + 4, data + size, [&](const QByteArray &inner, qint64 innerData, qint64) {
                if (inner == "LIST" && idAt(bytes, innerData + 12) == "auds")
                    avi.hasAudio = true;
            });
        } else if (list == "movi") {
            frames = true;
            forEachChunk(bytes, data + 4, data + size, [&](const QByteArray &chunk, qint64 at, qint64 length) {
                if (chunk == "00dc" && avi.firstFrame.isEmpty())
                    avi.firstFrame = bytes.mid(int(at), int(length));
            });
        }
    });
    avi.valid = header && frames;
    return avi;
}
