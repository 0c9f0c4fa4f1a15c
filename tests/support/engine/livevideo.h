#pragma once

// A live video as the page and the trace show it: the signals its frames and photos come in, light
// cameras, a camera that shows a face, and the order in which the liveness detection and its video end.
#include "camerarig.h"

#include <QRegularExpression>

inline const QString priFrames = QStringLiteral("send_priImgData");
inline const QString subFrames = QStringLiteral("send_subImgData");
inline const QString photos = QStringLiteral("send_priPhotoData");

// Small resolutions keep the frames cheap under the sanitizers.
inline QJsonArray lightCameras(const QSize &primarySize = {1280, 720})
{
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({primarySize})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{640, 480}}))};
}

inline QJsonObject withFace(QJsonObject camera)
{
    camera.insert(QStringLiteral("face"), QJsonArray{0.35, 0.25, 0.3, 0.4});
    return camera;
}

inline bool waitForMoreFrames(PageClient &page, const QString &signal, int more)
{
    return page.waitForSignal(signal, page.signalCount(signal) + more);
}

inline int lineIndex(const QStringList &lines, const QString &text)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// True when the trace shows the liveness detection stopped before the visible
// video it watched was released.
inline bool livenessStoppedBeforeItsVideoWent(const QStringList &trace)
{
    static const QRegularExpression start(QStringLiteral("QuorlGlobal_StartDetectFaceLive\\((video#\\d+),"));
    const QStringList from = trace.mid(lineIndex(trace, QStringLiteral("QuorlGlobal_StartDetectFaceLive")));
    const QString watched = start.match(from.value(0)).captured(1);
    const int stop = lineIndex(from, QStringLiteral("QuorlGlobal_StopDetectFaceLive"));
    const int release = lineIndex(from, QStringLiteral("QuorlVideo_Release(") + watched + QLatin1Char(')'));
    return !watched.isEmpty() && stop > 0 && release > stop;
}
