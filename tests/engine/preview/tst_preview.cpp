/*
 * Checks what a page sees of running videos: that frames of the right camera arrive in each slot
 * at a bounded rate, and that a devChanged call opens the video it asks for or leaves things
 * alone. The rig paints each camera in its own colour, so a decoded frame shows which camera it
 * came from, while the record of opened videos shows resolution and media type. The last test
 * switches both slots again and again while their previews run, and relies on the trace errors for
 * its verdict.
 */
#include "livevideo.h"

#include <QElapsedTimer>
#include <QTest>

// Live videos and their preview frames: both cameras, and switching media type and resolution.

namespace {

QImage lastImage(const PageClient &page, const QString &signal)
{
    // Callers make sure that a frame has arrived, since last() must not be called on an empty
    // list.
    return decodeImage(page.signalTexts(signal).last());
}

// The bottom right corner shows the camera's colour (the marks are elsewhere).
bool showsCamera(const QImage &frame, const QString &colour)
{
    // The size is compared first so that the pixel is read only when it lies inside the image.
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
    void switchingWhilePreviewsRunLeavesNoStaleHandle();
};

void PreviewTest::framesOfBothCamerasArrive_data()
{
    QTest::addColumn<QSize>("primarySize");
    QTest::newRow("landscape") << QSize(1280, 720);
    // Taller than wide, yet its frames have to come out at 800 x 600 like those of the landscape
    // video.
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
    // Twelve pauses of 160 ms make 1920 ms, and one given up as margin leaves 1760. There is only
    // a lower bound, so a slow machine cannot fail the check.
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

    // A new media type has its own resolutions, so these are listed again, but the media types are
    // not.
    QTest::newRow("primary media type") << "primaryDev_:YUY2"
                                        << QStringList{"priResolution:640 * 480", "priResolution:1280 * 720"} << "0/1"
                                        << priFrames << blue;
    QTest::newRow("primary resolution") << "primaryDev_:1920 * 1080" << QStringList() << "3/2" << priFrames << blue;
    // The request is for index 1, yet index 2 opens, the same video as after the load.
    QTest::newRow("primary large resolution opens the default")
        << "primaryDev_:2592 * 1944" << QStringList() << "2/2" << priFrames << blue;
    QTest::newRow("secondary media type")
        << "subDev_:YUY2" << QStringList{"subResolution:640 * 480"} << "0/1" << subFrames << green;
    QTest::newRow("secondary resolution") << "subDev_:1920 * 1080" << QStringList() << "1/2" << subFrames << green;
    // A new camera brings both lists, told in the order of an opening. Its name is not repeated,
    // and it starts at index 3, 640 * 480, as on a load into this slot.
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
    // The size exists only in the other camera's list; the primary slot ignores it without a
    // reply.
    QTest::newRow("a secondary resolution for the primary slot")
        << "primaryDev_:1280 * 960" << QStringList() << QString() << QString() << QString();
    // The camera does offer this size, but the secondary slot's list ends at 1280 * 960, and what
    // is not listed cannot be chosen.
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
    // The load has opened two videos by now; skipping them leaves only what the switch opens.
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

// Each switch stops a preview thread while it grabs; the video goes only after the thread let go.
void PreviewTest::switchingWhilePreviewsRunLeavesNoStaleHandle()
{
    // Both media types offer the same size, so each camera can be switched back and forth between
    // them.
    const QJsonObject small = resolutions({{640, 480}}, {{640, 480}});
    CameraRig rig({camera(QStringLiteral("USB视频设备 A"), 1, blue, small),
                   withFace(camera(QStringLiteral("USB视频设备 B"), 2, green, small))});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two,faceDetect"}));
    for (int i = 0; i < 8; ++i) {
        // Even rounds take YUY2 and odd ones MJPG. As a load prefers MJPG, the first round already
        // is a real change, and so is each one after it.
        const QString model = QLatin1String(i % 2 ? "MJPG" : "YUY2");
        QVERIFY(page->call("devChanged", {QStringLiteral("primaryDev_:") + model}));
        QVERIFY(page->call("devChanged", {QStringLiteral("subDev_:") + model}));
        // A new secondary video starts without face scanning, so it has to be asked for again in
        // each round.
        QVERIFY(page->call("get_actionType", {"startDetectFaceScan"}));
        // A frame from each slot proves that both new previews run before the next round stops
        // them.
        QVERIFY(waitForMoreFrames(*page, priFrames, 1));
        QVERIFY(waitForMoreFrames(*page, subFrames, 1));
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(PreviewTest)
#include "tst_preview.moc"
