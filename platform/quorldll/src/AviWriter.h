#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <vector>

namespace quorl::dll {

// An AVI file with one MJPEG video stream and, optionally, one silent PCM audio stream
// (8 kHz, mono, 16 bit). The headers are brought up to date after every frame, so the file is a
// valid AVI while it grows; finish() adds the index.
class AviWriter
{
public:
    bool open(const QString &path, QSize frameSize, int framesPerSecond, bool withAudio);
    // One video frame (a JPEG image) and the audio of its duration.
    bool writeFrame(const QByteArray &jpeg);
    bool finish();
    bool isOpen() const { return m_file.isOpen(); }

private:
    struct IndexEntry
    {
        char id[4];
        quint32 offset;
        quint32 size;
    };

    bool writeChunk(const char *id, const QByteArray &data);
    bool patch(qint64 position, quint32 value);
    bool updateHeaders();

    QFile m_file;
    int m_fps = 0;
    bool m_audio = false;
    quint32 m_frames = 0;
    quint64 m_samples = 0;
    quint32 m_largestChunk = 0;
    quint32 m_flags = 0;
    std::vector<IndexEntry> m_index;
    qint64 m_flagsAt = 0;
    qint64 m_totalFramesAt = 0;
    qint64 m_bufferSizeAt = 0;
    qint64 m_videoLengthAt = 0;
    qint64 m_audioLengthAt = 0;
    qint64 m_moviSizeAt = 0;
    qint64 m_end = 0;
};

}  // namespace quorl::dll
