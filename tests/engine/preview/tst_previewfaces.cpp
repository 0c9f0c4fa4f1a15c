/*
 * Exercises the two uses of faces in a video: scanning the secondary camera for snapshots, and the
 * liveness check, which pairs a visible video with the infrared one. The page starts and stops
 * both through get_actionType, and results come back later as signals, so the tests wait for them
 * or allow for late ones. What the page cannot see, such as whether the library was asked at all
 * or in which order it was stopped and released, is read from the rig's trace.
 */
#include "livevideo.h"

#include <QFileInfo>
#include <QTest>

#include <algorithm>

// Faces in the live video: snapshots of the secondary camera, and the liveness check.

class PreviewFacesTest : public QObject
{
    Q_OBJECT

private slots:
    void faceSnapshotsOfTheSecondaryCamera();
    void noFaceScanWithoutFaceDetection();
    void liveness_data();
    void liveness();
    void livenessStopsBeforeItsVideoIsReleased_data();
    void livenessStopsBeforeItsVideoIsReleased();
};

// Snapshots come from full-size frames of the secondary camera and are saved under
// a time stamp, leaving the name the page set for its own next photo.
void PreviewFacesTest::faceSnapshotsOfTheSecondaryCamera()
{
    CameraRig rig(
        {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}})), withFace(secondaryCamera())});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    // The mode does not name faceDetect; the scan has to work all the same.
    QVERIFY(page->call("html_loaded", {"two"}));
    // With this name set, a snapshot that used it would be saved as keep.jpg and not match the
    // pattern below.
    QVERIFY(page->call("set_configValue", {"set_saveName:keep"}));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"startDetectFaceScan"}));
    QVERIFY(page->waitForSignal(photos));
    // Preview frames are 800 x 600, so this size shows that the snapshot was not taken from the
    // preview.
    QCOMPARE(decodeImage(page->signalTexts(photos).first()).size(), QSize(1280, 960));
    // The picture and the reply about the saved file are separate signals, so having the first
    // does not mean the second is there.
    QVERIFY(page->waitFor([&] { return !replies(*page).isEmpty(); }));
    const QString reply = replies(*page).first();
    const QRegularExpression saved(QStringLiteral("^savePhoto_success:(.*/\\d{8}-\\d{9}\\.jpg)$"));
    const QRegularExpressionMatch match = saved.match(reply);
    QVERIFY2(match.hasMatch(), qPrintable(reply));
    QCOMPARE(QFileInfo(match.captured(1)).absolutePath(), rig.photoFolder());
    QVERIFY(QFileInfo::exists(match.captured(1)));

    // A new secondary video starts without face scanning, at its own size.
    QVERIFY(page->call("devChanged", {"subDev_:YUY2"}));
    // Counted after the switch, so that the wait below needs a snapshot beyond those of the old
    // video.
    const int snapshots = page->signalCount(photos);
    QVERIFY(page->call("get_actionType", {"startDetectFaceScan"}));
    QVERIFY(page->waitForSignal(photos, snapshots + 1));
    QCOMPARE(decodeImage(page->signalTexts(photos).last()).size(), QSize(640, 480));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PreviewFacesTest::noFaceScanWithoutFaceDetection()
{
    const QJsonObject noFaceDetection{{"fail", QJsonObject{{"QuorlGlobal_InitFaceDetect", true}}}};
    CameraRig rig({camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}})),
                   withFace(camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{640, 480}})))},
                  noFaceDetection);
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QVERIFY(page->call("get_actionType", {"startDetectFaceScan"}));
    // Every fifteenth frame would be checked for a face.
    QVERIFY(waitForMoreFrames(*page, subFrames, 20));
    QCOMPARE(page->signalCount(photos), 0);
    // No photo could also mean that no face was found; the trace shows that the library was not
    // even asked.
    QVERIFY(rig.traceLines().filter(QStringLiteral("QuorlGlobal_GetFaceRect")).isEmpty());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PreviewFacesTest::liveness_data()
{
    QTest::addColumn<QJsonArray>("cameras");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("startReply");
    QTest::addColumn<bool>("liveFace");

    const QJsonArray threeCameras{primaryCamera(), secondaryCamera(), infraredCamera()};
    // The library is set to report a live face, result 1, after 50 ms; the row without a live face
    // differs only in the result.
    const QJsonObject liveAt50{{"liveness", QJsonObject{{"result", 1}, {"delayMs", 50}}}};
    QTest::newRow("secondary video") << threeCameras << "two" << liveAt50 << "startLive_success!" << true;
    QTest::newRow("no live face") << threeCameras << "two"
                                  << QJsonObject{{"liveness", QJsonObject{{"result", 0}, {"delayMs", 50}}}}
                                  << "startLive_success!" << false;
    // The visible video is picked by the camera's type and not by its slot, so a secondary-type
    // camera serves in the primary slot too.
    QTest::newRow("secondary-type camera in the primary slot")
        << QJsonArray{secondaryCamera(), infraredCamera()} << "single_sub" << liveAt50 << "startLive_success!" << true;
    // The primary camera's video is not accepted for the check, even though it is open and an
    // infrared camera is present.
    QTest::newRow("no suitable visible video")
        << QJsonArray{primaryCamera(), infraredCamera()} << "one" << liveAt50 << "startLive_fail!" << false;
    QTest::newRow("detection that cannot start")
        << threeCameras << "two" << QJsonObject{{"fail", QJsonObject{{"QuorlGlobal_StartDetectFaceLive", true}}}}
        << "startLive_fail!" << false;
    // Here the page gets no reply at all, neither success nor failure, which the empty string
    // stands for.
    QTest::newRow("no infrared camera") << QJsonArray{primaryCamera(), secondaryCamera()} << "two" << liveAt50
                                        << QString() << false;
}

void PreviewFacesTest::liveness()
{
    QFETCH(QJsonArray, cameras);
    QFETCH(QString, mode);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, startReply);
    QFETCH(bool, liveFace);

    CameraRig rig(cameras, extra);
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {mode}));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"startLive"}));
    // The library's answer may already be in when the call returns on a loaded machine.
    const QStringList startReplies = replies(*page);
    // Taking at most one entry with mid() also works on an empty list, so the row without any
    // reply needs no branch of its own.
    QCOMPARE(startReplies.mid(0, 1), startReply.isEmpty() ? QStringList() : QStringList{startReply});
    for (const QString &later : startReplies.mid(1))
        QVERIFY2(later.startsWith(QLatin1String("liveCallback_")), qPrintable(later));
    if (liveFace) {
        QVERIFY(page->waitFor([&] { return replies(*page).contains("liveCallback_success!"); }));
    } else if (startReply == QLatin1String("startLive_success!")) {
        // Once the library has called back, a reply would come before the answer to a later call.
        QVERIFY(
            QTest::qWaitFor([&] { return !rig.traceLines().filter(QStringLiteral("callback liveness")).isEmpty(); }));
        // This call serves as a marker: its answer comes after whatever the callback had sent, so
        // the absence checked next is final and needs no fixed waiting time.
        QVERIFY(page->call("get_actionType", {"getVersion"}));
        QVERIFY(!replies(*page).contains("liveCallback_success!"));
    }
    // Starting again reuses the open infrared video.
    const int videosBefore = rig.openedVideos().size();
    // This runs for the rows that cannot start as well; there the second attempt must not open a
    // video either.
    QVERIFY(page->call("get_actionType", {"startLive"}));
    QCOMPARE(rig.openedVideos().size(), videosBefore);

    page->clearSignals();
    QVERIFY(page->call("get_actionType", {"stopLive"}));
    // A detection the library made before the stop may still be on its way to the
    // page; nothing is detected after the stop.
    QStringList stopReplies = replies(*page);
    // remove_if moves the kept replies to the front and returns where they end; erase then drops
    // the rest.
    stopReplies.erase(
        std::remove_if(stopReplies.begin(), stopReplies.end(),
                       [](const QString &reply) { return reply.startsWith(QLatin1String("liveCallback_")); }),
        stopReplies.end());
    // A stop is confirmed in every row, even where the start failed or gave no reply.
    QCOMPARE(stopReplies, QStringList{"stopLive_success"});
    const QStringList trace = rig.traceLines();
    // A string list matches the expression against the whole entry, hence the .* on both sides.
    // The last match is wanted because an earlier stop would say nothing about the one just asked
    // for.
    const int stopAt = trace.lastIndexOf(QRegularExpression(QStringLiteral(".*QuorlGlobal_StopDetectFaceLive.*")));
    QVERIFY(stopAt >= 0);
    // The slice begins with the stop itself, so a callback in it would have come after the stop.
    QVERIFY(trace.mid(stopAt).filter(QStringLiteral("callback liveness")).isEmpty());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PreviewFacesTest::livenessStopsBeforeItsVideoIsReleased_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("argument");
    QTest::newRow("the page closes the video") << "get_actionType"
                                               << "closeSubVideo";
    QTest::newRow("the page switches its media type") << "devChanged"
                                                      << "subDev_:YUY2";
    // The load needs the primary slot for the other camera, so the video under the liveness check
    // has to go.
    QTest::newRow("a page load replaces the camera") << "html_loaded"
                                                     << "single_pri";
}

void PreviewFacesTest::livenessStopsBeforeItsVideoIsReleased()
{
    QFETCH(QString, method);
    QFETCH(QString, argument);

    CameraRig rig({primaryCamera(), secondaryCamera(), infraredCamera()});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    // For the page load row the secondary-type camera has to sit in the primary slot, as that is
    // the slot single_pri takes over. The other two rows act on the secondary slot and so need
    // mode two.
    QVERIFY(page->call("html_loaded", {method == QLatin1String("html_loaded") ? "single_sub" : "two"}));
    QVERIFY(page->call("get_actionType", {"startLive"}));
    QCOMPARE(replies(*page).last(), QStringLiteral("startLive_success!"));

    QVERIFY(page->call(method, {argument}));
    // Read before the rig stops, so that the order found is that of the call under test and not of
    // the shutdown, which releases videos too.
    QVERIFY(livenessStoppedBeforeItsVideoWent(rig.traceLines()));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(PreviewFacesTest)
#include "tst_previewfaces.moc"
