#pragma once

// Recordings of the stand-in cameras as the tests read them: the cameras they record, the
// capture calls of the trace and the file on disk while it grows and once finished.
#include "avifile.h"
#include "rigtrace.h"

#include <QRegularExpression>
#include <QTest>

// The camera library's calls that make up a recording.
inline const QStringList captureFunctions = {"QuorlGlobal_CreatVideoCap",       "QuorlGlobal_VideoCapPreCap",
                                             "QuorlGlobal_VideoCapAddVideoSrc", "QuorlGlobal_VideoCapAddVideoSrcEx",
                                             "QuorlGlobal_VideoCapStart",       "QuorlGlobal_VideoCapStop",
                                             "QuorlGlobal_DestroyVideoCap"};

inline QJsonArray recordingCameras(const QSize &primary = {1280, 720}, const QSize &secondary = {640, 480})
{
    return {camera("USB视频设备 A", 1, blue, resolutions({primary}, {{640, 480}})),
            camera("USB视频设备 B", 2, green, resolutions({secondary}))};
}

inline QJsonObject audioDevices(int count)
{
    return {{"audioDevices", count}};
}

inline QJsonObject failing(const QJsonObject &switches)
{
    return {{"fail", switches}};
}

// The arguments after the path of every prepared capture, and the prepare's result:
// "audio, frame rate, mode, width, height, option = result".
inline QStringList preparedCaptures(const CameraRig &rig)
{
    static const QRegularExpression preCap(
        QStringLiteral("^QuorlGlobal_VideoCapPreCap\\(capture#\\d+, \"[^\"]*\", (.*)\\) = (\\d)$"));
    QStringList prepared;
    for (const QString &call : traceCalls(rig, {"QuorlGlobal_VideoCapPreCap"})) {
        const QRegularExpressionMatch match = preCap.match(call);
        prepared << match.captured(1) + " = " + match.captured(2);
    }
    return prepared;
}

inline bool growsTo(const QString &path, quint32 frames)
{
    return QTest::qWaitFor([&] { return readAvi(path).totalFrames >= frames; }, 10000);
}

// The recording is on disk and still being written.
inline bool isGrowing(const QString &path)
{
    if (!growsTo(path, 2))
        return false;
    const qint64 size = readAvi(path).size;
    return QTest::qWaitFor([&] { return readAvi(path).size > size; }, 10000);
}

inline bool isFinished(const QString &path)
{
    const AviFile avi = readAvi(path);
    return avi.valid && avi.indexed && avi.totalFrames > 0;
}
