/*
 * Builds an AVI file in place: headers with placeholder sizes first, then the frame chunks, and
 * last an index. open() lays out the headers and remembers the offsets of the fields that change
 * later; writeFrame() appends at m_end and has those fields rewritten; finish() adds the index and
 * closes the file. m_end, not the file position, tells where the next chunk goes, because patching
 * a header moves the position.
 */
#include "AviWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace quorl::dll {

namespace {

constexpr quint32 kHasIndex = 0x10;
constexpr quint32 kIsInterleaved = 0x100;
constexpr quint32 kKeyFrame = 0x10;
constexpr int kSampleRate = 8000;
constexpr int kBytesPerSample = 2;

void putU32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void putU16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void putId(QByteArray &bytes, const char *id)
{
    bytes.append(id, 4);
}

// A stream header; the length (patched later) sits 32 bytes into its data.
void putStreamHeader(QByteArray &bytes, const char *type, const char *handler, quint32 scale, quint32 rate,
                     quint32 sampleSize, QSize frame)
{
    putId(bytes, "strh");
    putU32(bytes, 56);
    putId(bytes, type);
    bytes.append(handler, 4);
    putU32(bytes, 0);  // flags
    putU16(bytes, 0);  // priority
    putU16(bytes, 0);  // language
    putU32(bytes, 0);  // initial frames
    putU32(bytes, scale);
    putU32(bytes, rate);
    putU32(bytes, 0);            // start
    putU32(bytes, 0);            // length
    putU32(bytes, 0);            // suggested buffer size
    putU32(bytes, 0xffffffffu);  // quality: default
    putU32(bytes, sampleSize);
    putU16(bytes, 0);
    putU16(bytes, 0);
    putU16(bytes, static_cast<quint16>(frame.width()));
    putU16(bytes, static_cast<quint16>(frame.height()));
}

}  // namespace

// The arguments are checked before the file is opened, so a bad frame rate or an empty size does
// not truncate an existing file. writeFrame() relies on the rate being positive when it divides by
// m_fps.
bool AviWriter::open(const QString &path, QSize frameSize, int framesPerSecond, bool withAudio)
{
    m_file.setFileName(path);
    if (framesPerSecond <= 0 || frameSize.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_fps = framesPerSecond;
    m_audio = withAudio;
    m_flags = withAudio ? kIsInterleaved : 0;

    QByteArray header;
    putId(header, "RIFF");
    putU32(header, 0);
    putId(header, "AVI ");
    putId(header, "LIST");
    const qint64 hdrlSizeAt = header.size();
    putU32(header, 0);
    putId(header, "hdrl");

    putId(header, "avih");
    putU32(header, 56);
    putU32(header, static_cast<quint32>(1000000 / framesPerSecond));
    putU32(header, 0);  // max bytes per second
    putU32(header, 0);  // padding granularity
    m_flagsAt = header.size();
    putU32(header, m_flags);
    m_totalFramesAt = header.size();
    putU32(header, 0);
    putU32(header, 0);  // initial frames
    putU32(header, withAudio ? 2 : 1);
    m_bufferSizeAt = header.size();
    putU32(header, 0);
    putU32(header, static_cast<quint32>(frameSize.width()));
    putU32(header, static_cast<quint32>(frameSize.height()));
    for (int i = 0; i < 4; ++i)
        putU32(header, 0);

    putId(header, "LIST");
    // The list type, then two chunks with 8-byte heads: 4 + 64 + 48 = 116 bytes. This size is not
    // patched later, so it has to match what is written below.
    putU32(header, 4 + 8 + 56 + 8 + 40);
    putId(header, "strl");
    // Taken before the stream header is appended: 8 bytes of chunk id and size and 32 bytes of
    // data come before the length field, which puts it at 100 + 40 = 140.
    m_videoLengthAt = header.size() + 8 + 32;
    putStreamHeader(header, "vids", "MJPG", 1, static_cast<quint32>(framesPerSecond), 0, frameSize);
    putId(header, "strf");
    putU32(header, 40);
    putU32(header, 40);
    putU32(header, static_cast<quint32>(frameSize.width()));
    putU32(header, static_cast<quint32>(frameSize.height()));
    putU16(header, 1);
    putU16(header, 24);
    putId(header, "MJPG");
    putU32(header, static_cast<quint32>(frameSize.width() * frameSize.height() * 3));
    for (int i = 0; i < 4; ++i)
        putU32(header, 0);

    if (withAudio) {
        putId(header, "LIST");
        putU32(header, 4 + 8 + 56 + 8 + 18);
        putId(header, "strl");
        m_audioLengthAt = header.size() + 8 + 32;
        // Rate over scale gives the samples per second, 16000 / 2 = 8000, so the length of this
        // stream counts samples, not bytes.
        putStreamHeader(header, "auds", "\0\0\0\0", kBytesPerSample, kSampleRate * kBytesPerSample, kBytesPerSample,
                        QSize());
        putId(header, "strf");
        putU32(header, 18);
        putU16(header, 1);  // PCM
        putU16(header, 1);  // mono
        putU32(header, kSampleRate);
        putU32(header, kSampleRate * kBytesPerSample);
        putU16(header, kBytesPerSample);
        putU16(header, 8 * kBytesPerSample);
        putU16(header, 0);
    }
    qToLittleEndian(static_cast<quint32>(header.size() - hdrlSizeAt - 4), header.data() + hdrlSizeAt);

    putId(header, "LIST");
    m_moviSizeAt = header.size();
    putU32(header, 4);
    putId(header, "movi");
    m_end = header.size();
    return m_file.write(header) == header.size() && updateHeaders();
}

bool AviWriter::writeFrame(const QByteArray &jpeg)
{
    if (!m_file.isOpen() || !writeChunk("00dc", jpeg))
        return false;
    ++m_frames;
    if (m_audio) {
        // The total due is worked out from the frame count, not added up per frame, so rounding
        // does not build up. At 30 frames per second the totals run 266, 533, 800, and the frames
        // get 266, 267 and 267 samples.
        const quint64 due = static_cast<quint64>(m_frames) * kSampleRate / static_cast<quint64>(m_fps);
        const QByteArray silence(static_cast<int>((due - m_samples) * kBytesPerSample), '\0');
        m_samples = due;
        if (!writeChunk("01wb", silence))
            return false;
    }
    return updateHeaders();
}

bool AviWriter::finish()
{
    if (!m_file.isOpen())
        return false;
    QByteArray index;
    putId(index, "idx1");
    putU32(index, static_cast<quint32>(m_index.size() * 16));
    for (const IndexEntry &entry : m_index) {
        index.append(entry.id, 4);
        putU32(index, kKeyFrame);
        putU32(index, entry.offset);
        putU32(index, entry.size);
    }
    bool ok = m_file.seek(m_end) && m_file.write(index) == index.size();
    m_end += index.size();
    // The flag waits until here because there is no index before. The index lies outside the movi
    // list, so the RIFF size at offset 4 grows while the movi size stays as it was.
    m_flags |= kHasIndex;
    ok = ok && patch(m_flagsAt, m_flags) && patch(4, static_cast<quint32>(m_end - 8));
    m_file.close();
    return ok;
}

bool AviWriter::writeChunk(const char *id, const QByteArray &data)
{
    const qint64 at = m_end;
    QByteArray chunk;
    putId(chunk, id);
    putU32(chunk, static_cast<quint32>(data.size()));
    chunk.append(data);
    // RIFF chunks are aligned to even offsets. The pad byte counts in m_end but not in the size
    // field or the index: a 5001-byte JPEG takes 8 + 5001 + 1 = 5010 bytes.
    if (data.size() % 2)
        chunk.append('\0');
    IndexEntry entry{};
    std::memcpy(entry.id, id, 4);
    // Index offsets count from the movi id, not from the start of the file, so the first chunk has
    // offset 4.
    entry.offset = static_cast<quint32>(at - (m_moviSizeAt + 4));
    entry.size = static_cast<quint32>(data.size());
    m_index.push_back(entry);
    m_largestChunk = std::max(m_largestChunk, entry.size);
    m_end += chunk.size();
    return m_file.seek(at) && m_file.write(chunk) == chunk.size();
}

bool AviWriter::patch(qint64 position, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    return m_file.seek(position) && m_file.write(raw, 4) == 4;
}

bool AviWriter::updateHeaders()
{
    const qint64 end = m_end;
    const bool ok = patch(4, static_cast<quint32>(end - 8)) && patch(m_totalFramesAt, m_frames)
                    && patch(m_bufferSizeAt, m_largestChunk) && patch(m_videoLengthAt, m_frames)
                    && (!m_audio || patch(m_audioLengthAt, static_cast<quint32>(m_samples)))
                    && patch(m_moviSizeAt, static_cast<quint32>(end - m_moviSizeAt - 4));
    // Goes back to the end after the patches, then flushes so that a reader of the growing file
    // sees the update.
    return ok && m_file.seek(end) && m_file.flush();
}

}  // namespace quorl::dll
