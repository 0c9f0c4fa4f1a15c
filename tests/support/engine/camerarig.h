#pragma once

// The simulated counter of the preview tests: cameras on the stand-in rig, the
// running service on it, and the stand-in's trace.
//
//     CameraRig rig({primaryCamera(), secondaryCamera()});
//     QVERIFY(rig.start());
//     auto page = rig.openPage();
//     QVERIFY(page->call("html_loaded", {"two"}));
//     QCOMPARE(rig.traceErrors(), QStringList());

#include "pageclient.h"
#include "serviceprocess.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Resolutions as the rig lists them: {"MJPG": [[w, h], ...], "YUY2": [...]}.
QJsonObject resolutions(const QList<QSize> &mjpg, const QList<QSize> &yuy2 = {});
QJsonObject camera(const QString &name, int type, const QString &colour, const QJsonObject &resolutionLists);
// The colours the tests give their primary and secondary cameras.
inline const QString blue = QStringLiteral("#3050c8");
inline const QString green = QStringLiteral("#30a050");

// A type-1 camera: MJPG 640x480, 2592x1944, 3264x2448, 1920x1080; YUY2 640x480, 1280x720.
QJsonObject primaryCamera(const QString &name = QStringLiteral("USB视频设备 A"));
// A type-2 camera: MJPG 2592x1944, 1920x1080, 1280x960, 640x480; YUY2 640x480.
QJsonObject secondaryCamera(const QString &name = QStringLiteral("USB视频设备 B"));
// A type-3 camera: MJPG 1920x1080, 640x480.
QJsonObject infraredCamera();

class CameraRig
{
public:
    explicit CameraRig(const QJsonArray &cameras, const QJsonObject &extra = {});

    // Replaces the rig file while the service runs; the stand-in re-reads it on
    // one of its next calls, which waitForRigLoaded() waits for.
    void write(const QJsonArray &cameras, const QJsonObject &extra = {});
    bool waitForRigLoaded();
    bool start();
    bool stop();
    ServiceProcess &service() { return m_service; }
    // The photo folder the service starts with.
    QString photoFolder() const;

    // A connected page that listens to the reply and image signals.
    std::unique_ptr<PageClient> openPage();

    QStringList traceLines() const;
    QStringList traceErrors() const;
    // Resolution index and media type of every video opened so far, as "index/subtype".
    QStringList openedVideos() const;
    // Trace lines from the first line that contains `from` on.
    QStringList traceFrom(const QString &from) const;

private:
    int rigLoads() const;

    QTemporaryDir m_dir;
    int m_rigLoadsBeforeWrite = 0;
    ServiceProcess m_service;
};

// The replies of the `sendPrintInfo` signal that the page got.
QStringList replies(const PageClient &page);

// A preview frame or photo as the page gets it.
QImage decodeImage(const QString &base64);

// True when the colour is within a JPEG's error of the rig colour "#rrggbb".
bool nearColour(QRgb pixel, const QString &rigColour);
