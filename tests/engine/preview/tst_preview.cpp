#include "livevideo.h"

#include <QElapsedTimer>
#include <QTest>

// Live videos and their preview frames: both cameras, switching, closing, and the release after
// the page closed.

namespace {

// Small resolutions keep the frames cheap under the sanitizers.
QJsonArray lightCameras(const QSize &primarySize = {1280, 720})
{
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({primarySize})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{640, 480}}))};
}

QImage lastImage(const PageClient &page, const QString &signal)
{
    return decodeImage(page.signalTexts(signal).last());
}

// The bottom right corner shows the camera's colour (the marks are elsewhere).
bool showsCamera(const QImage &frame, const QString &colour)
{
    return frame.size() == QSize(800, 600) && nearColour(frame.pixel(790, 590), colour);
}

}  // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void framesOfBothCamerasArrive_data();
    void framesOfBothCamerasArrive();
    void switchesCameraMediaTypeAndResolution_data();
    void switchesCameraMediaTypeAndResolution();
    void closingAVideoForgetsItsCamera_data();
    void closingAVideoForgetsItsCamera();
    void switchingWhilePreviewsRunLeavesNoStaleHandle();
    void closeTimerReleasesEverything();
};

void PreviewTest::framesOfBothCamerasArrive_data()
{
    QTest::addColumn<QSize>("primarySize");
    QTest::newRow("landscape") << QSize(1280, 720);
    QTest::newRow("portrait") << QSize(480, 640);
}

void PreviewTest::framesOfBothCamerasArrive()
{
    QFETCH(QSize, primarySize);
    CameraRig rig(lightCameras(primarySize));
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QVERIFY(replies(*page).contains("priDevName:视频设备1"));
    QVERIFY(replies(*page).contains("subDevName:视频设备2"));

    QVERIFY(page->waitForSignal(priFrames, 2));
    QVERIFY(page->waitForSignal(subFrames, 2));
    QVERIFY(showsCamera(lastImage(*page, priFrames), blue));
    QVERIFY(showsCamera(lastImage(*page, subFrames), green));

    // The pause after each frame bounds the rate to 6.25 frames a second. The frame the clock
    // starts on may have waited in a loaded machine while later ones caught up: one pause of
    // the twelve is its margin.
    QElapsedTimer clock;
    QVERIFY(waitForMoreFrames(*page, priFrames, 1));
    clock.start();
    QVERIFY(waitForMoreFrames(*page, priFrames, 12));
    QVERIFY2(clock.elapsed() >= 11 * 160, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PreviewTest::switchesCameraMediaTypeAndResolution_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // "resolution index/media type" of the video it opens; empty: nothing opens
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("colour");

    QTest::newRow("primary media type") << "primaryDev_:YUY2"
                                        << QStringList{"priResolution:640 * 480", "priResolution:1280 * 720"} << "0/1"
                                        << priFrames << blue;
    QTest::newRow("primary resolution") << "primaryDev_:1920 * 1080" << QStringList() << "3/2" << priFrames << blue;
    QTest::newRow("primary large resolution opens the default")
        << "primaryDev_:2592 * 1944" << QStringList() << "2/2" << priFrames << blue;
    QTest::newRow("secondary media type")
        << "subDev_:YUY2" << QStringList{"subResolution:640 * 480"} << "0/1" << subFrames << green;
    QTest::newRow("secondary resolution") << "subDev_:1920 * 1080" << QStringList() << "1/2" << subFrames << green;
    QTest::newRow("primary camera") << "primaryDev_:视频设备2"
                                    << QStringList{"priModel:YUY2",
                                                   "priModel:MJPG",
                                                   "priResolution:2592 * 1944",
                                                   "priResolution:1920 * 1080",
                                                   "priResolution:1280 * 960",
                                                   "priResolution:640 * 480"}
                                    << "3/2" << priFrames << green;
    QTest::newRow("the camera already open")
        << "subDev_:视频设备2" << QStringList() << QString() << QString() << QString();
    QTest::newRow("a secondary resolution for the primary slot")
        << "primaryDev_:1280 * 960" << QStringList() << QString() << QString() << QString();
    QTest::newRow("a resolution not listed")
        << "subDev_:640 * 480" << QStringList() << QString() << QString() << QString();
}

void PreviewTest::switchesCameraMediaTypeAndResolution()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(QString, video);
    QFETCH(QString, frames);
    QFETCH(QString, colour);

    CameraRig rig({primaryCamera(), secondaryCamera()});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    const int videosBefore = rig.openedVideos().size();
    page->clearSignals();

    QVERIFY(page->call("devChanged", {change}));
    QCOMPARE(replies(*page), expected);
    const QStringList opened = rig.openedVideos().mid(videosBefore);
    QCOMPARE(opened, video.isEmpty() ? QStringList() : QStringList{video});
    if (!frames.isEmpty()) {
        // Frames of the old camera sent while the call ran may still come first.
        QVERIFY(page->waitFor(
            [&] { return !page->signalTexts(frames).isEmpty() && showsCamera(lastImage(*page, frames), colour); }));
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PreviewTest::closingAVideoForgetsItsCamera_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("camera");
    QTest::newRow("primary") << "closePriVideo"
                             << "primaryDev_:"
                             << "视频设备1";
    QTest::newRow("secondary") << "closeSubVideo"
                               << "subDev_:"
                               << "视频设备2";
}

void PreviewTest::closingAVideoForgetsItsCamera()
{
    QFETCH(QString, action);
    QFETCH(QString, side);
    QFETCH(QString, camera);

    CameraRig rig(lightCameras());
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QVERIFY(page->waitForSignal(priFrames));
    QVERIFY(page->waitForSignal(subFrames));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {action}));
    QCOMPARE(replies(*page), QStringList());
    const QStringList closing = rig.traceFrom(QStringLiteral("视频关闭"));
    QVERIFY(closing.value(0).contains(QStringLiteral("QuorlView_SetText")));
    QCOMPARE(closing.filter(QStringLiteral("QuorlVideo_Release(")).size(), 1);
    QCOMPARE(closing.filter(QStringLiteral("QuorlDevice_Release(")).size(), 1);

    // The media types and resolutions went with the camera ...
    const int videosBefore = rig.openedVideos().size();
    QVERIFY(page->call("devChanged", {side + QStringLiteral("MJPG")}));
    QCOMPARE(rig.openedVideos().size(), videosBefore);
    // ... and so did its index, so the page can open it again.
    QVERIFY(page->call("devChanged", {side + camera}));
    QCOMPARE(rig.openedVideos().size(), videosBefore + 1);
    QVERIFY(page->waitForSignal(action == QLatin1String("closePriVideo") ? priFrames : subFrames));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Each switch stops a preview thread while it grabs; the video goes only after the thread let go.
void PreviewTest::switchingWhilePreviewsRunLeavesNoStaleHandle()
{
    const QJsonObject small = resolutions({{640, 480}}, {{640, 480}});
    CameraRig rig({camera(QStringLiteral("USB视频设备 A"), 1, blue, small),
                   withFace(camera(QStringLiteral("USB视频设备 B"), 2, green, small))});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two,faceDetect"}));
    for (int i = 0; i < 8; ++i) {
        const QString model = QLatin1String(i % 2 ? "MJPG" : "YUY2");
        QVERIFY(page->call("devChanged", {QStringLiteral("primaryDev_:") + model}));
        QVERIFY(page->call("devChanged", {QStringLiteral("subDev_:") + model}));
        QVERIFY(page->call("get_actionType", {"startDetectFaceScan"}));
        QVERIFY(waitForMoreFrames(*page, priFrames, 1));
        QVERIFY(waitForMoreFrames(*page, subFrames, 1));
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// 15 s after the page closed everything goes, the liveness detection before the videos it watches;
// the next page load finds the cameras anew.
void PreviewTest::closeTimerReleasesEverything()
{
    CameraRig rig({primaryCamera(), secondaryCamera(), infraredCamera()});
    QVERIFY(rig.start());
    QStringList firstLoad;
    {
        auto page = rig.openPage();
        QVERIFY(page);
        QVERIFY(page->call("html_loaded", {"two"}));
        firstLoad = replies(*page);
        QVERIFY(page->call("get_actionType", {"startLive"}));
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
    }
    QVERIFY(
        QTest::qWaitFor([&] { return rig.service().logText().contains(QStringLiteral("on_timerout:start")); }, 25000));

    // The release has run to its end before the page load is handled.
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QCOMPARE(replies(*page), firstLoad);
    QVERIFY(!rig.traceFrom(QStringLiteral("网页关闭")).isEmpty());
    QVERIFY(livenessStoppedBeforeItsVideoWent(rig.traceLines()));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(PreviewTest)
#include "tst_preview.moc"
