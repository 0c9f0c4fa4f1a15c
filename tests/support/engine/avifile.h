#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What a player needs of a recording, read from the file as it is on disk (also
// while the recording still writes it).
struct AviFile
{
    bool valid = false;  // a RIFF AVI with its header list and its frame list
    QSize frameSize;
    quint32 totalFrames = 0;
    bool hasAudio = false;
    bool indexed = false;   // the index a finished recording ends with
    QByteArray firstFrame;  // the first video frame, a JPEG image
    qint64 size = 0;
};

AviFile readAvi(const QString &path);
