/*
 * Feeds motion events from a simulated camera library to the running service and checks when they
 * become a saved still. A case switches detection on through the page, then writes a rig
 * description with a motion entry; the library calls back, the service takes a still, shows it to
 * the page and reports the saved path. The other cases break this chain: no video, a refusing
 * library, a video that goes before its event arrives, or a frame that cannot be taken. Checks
 * read the page's signals and the rig's trace, and the service log once the rig has stopped.
 */
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QFileInfo>
#include <QTest>

// Motion in front of the primary camera takes a primary still and saves it, as the
// photo button and "savePhotoPriDev" would; events of a video that is gone are dropped.
class MotionTest : public QObject
{
    Q_OBJECT
private slots:
    void motionTakesAndSavesAStill();
    void switchingWithoutAVideoOrWhenRefused_data();
    void switchingWithoutAVideoOrWhenRefused();
    void eventOfAVideoGoneIsDropped_data();
    void eventOfAVideoGoneIsDropped();
    void stillThatCannotBeTakenChangesNothing();
};

namespace {

const QString photos = QStringLiteral("send_priPhotoData");

// The still cameras, the primary one also with YUY2, so the page can replace its video.
QJsonArray motionCameras()
{
    // The background colours tell the cameras apart: a blue still came from the primary one.
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}}, {{640, 480}})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{640, 480}}))};
}

// The latency is the time between the library detecting the motion and calling back; a test can
// change the video in between.
QJsonObject motion(int seq, int latencyMs = 0)
{
    return {{"motion", QJsonObject{{"seq", seq}, {"camera", 0}, {"latencyMs", latencyMs}}}};
}

// Works on its own copy of the rig description. An entry under an existing key replaces the old
// one, so adding "fail" to motion(1) keeps the "motion" entry beside it.
QJsonObject withEntries(QJsonObject rig, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        rig.insert(it.key(), it.value());
    return rig;
}

// Counts callbacks that reached the service, whether or not a still came of them.
int motionCallbacks(const CameraRig &rig)
{
    return rig.traceLines().filter(QStringLiteral("callback motion(")).size();
}

}  // namespace

void MotionTest::motionTakesAndSavesAStill()
{
    CameraRig rig(motionCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);

    // Enabling twice enables again and replies again.
    QVERIFY(page->call("get_actionType", {"SetMoveDetec"}));
    QVERIFY(page->call("get_actionType", {"SetMoveDetec"}));
    QCOMPARE(replies(*page), QStringList({"SetMoveDetec_success", "SetMoveDetec_success"}));
    // Both requests must reach the library and succeed, so a second one swallowed by the service
    // would fail here.
    QCOMPARE(traceCalls(rig, {"QuorlVideo_EnableMoveDetec"}).filter(QStringLiteral(", 0, callback, ptr) = 1")).size(),
             2);
    QVERIFY(page->call("set_configValue", {"set_saveName:moved"}));
    page->clearSignals();

    // The name the page set names the first motion still only.
    rig.write(motionCameras(), motion(1));
    QVERIFY(page->waitForSignal("sendPrintInfo"));
    // Read without a further wait: the still has to be shown to the page before the save is
    // reported.
    QCOMPARE(page->signalCount(photos), 1);
    QVERIFY(nearColour(backgroundPixel(decodeImage(page->signalTexts(photos).first())), blue));
    QCOMPARE(replies(*page), QStringList{"savePhoto_success:" + rig.photoFolder() + "/moved.jpg"});
    QVERIFY(nearColour(backgroundPixel(QImage(rig.photoFolder() + "/moved.jpg", "JPG")), blue));

    rig.write(motionCameras(), motion(2));
    // The signals were not cleared, so the counts run on: two save replies and two stills after
    // the second motion.
    QVERIFY(page->waitForSignal("sendPrintInfo", 2));
    QCOMPARE(page->signalCount(photos), 2);
    const QString stamped = savedPath(replies(*page).at(1));
    // With the set name used up, the file is named by eight digits, a hyphen and nine digits, such
    // as 12345678-123456789.jpg.
    QVERIFY2(QFileInfo(stamped).fileName().contains(QRegularExpression("^\\d{8}-\\d{9}\\.jpg$")), qPrintable(stamped));
    QVERIFY(QFileInfo::exists(stamped));

    // Switched off, the detection of that video ends.
    QVERIFY(page->call("get_actionType", {"SetMoveDetecOff"}));
    QCOMPARE(replies(*page).last(), QStringLiteral("SetMoveDetecOff"));
    QCOMPARE(traceCalls(rig, {"QuorlVideo_DisableMoveDetec"}).size(), 1);
    QVERIFY(traceCalls(rig, {"QuorlVideo_DisableMoveDetec"}).first().endsWith(" = 1"));
    rig.write(motionCameras(), motion(3));
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(page->signalCount(photos), 2);
    // The count stays at 2 although a third motion was written: the library no longer calls back
    // once detection is off.
    QCOMPARE(motionCallbacks(rig), 2);

    // The page-close path has nothing left to switch off.
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QCOMPARE(traceCalls(rig, {"QuorlVideo_DisableMoveDetec"}).size(), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void MotionTest::switchingWithoutAVideoOrWhenRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("libraryCalls");
    // Without a video neither command gets a reply or reaches the library, hence the 0.
    QTest::newRow("no primary video") << "" << QJsonObject() << QStringList() << 0;
    // A refused switch-on does not stop the switch-off from being passed on and answered: one
    // enabling and one disabling call make 2.
    QTest::newRow("the library refuses") << "two"
                                         << QJsonObject{{"fail", QJsonObject{{"QuorlVideo_EnableMoveDetec", true}}}}
                                         << QStringList({"SetMoveDetec_fail", "SetMoveDetecOff"}) << 2;
}

void MotionTest::switchingWithoutAVideoOrWhenRefused()
{
    QFETCH(QString, mode);
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, expected);
    QFETCH(int, libraryCalls);

    CameraRig rig(motionCameras(), extra);
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"SetMoveDetec"}));
    QVERIFY(page->call("get_actionType", {"SetMoveDetecOff"}));
    QCOMPARE(replies(*page), expected);
    QCOMPARE(traceCalls(rig, {"QuorlVideo_EnableMoveDetec", "QuorlVideo_DisableMoveDetec"}).size(), libraryCalls);
    // Refused, detection stays off: a closing page switches nothing off.
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    // Half of the calls are disabling ones: 2 / 2 = 1 from SetMoveDetecOff when refused, and 0 / 2
    // = 0 without a video. A close that switched off again would add one.
    QCOMPARE(traceCalls(rig, {"QuorlVideo_DisableMoveDetec"}).size(), libraryCalls / 2);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void MotionTest::eventOfAVideoGoneIsDropped_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("argument");
    // How many videos the call opens: none when it closes the video, one when it replaces it.
    QTest::addColumn<int>("videosAfter");
    QTest::newRow("the page closes the video") << "get_actionType"
                                               << "closePriVideo" << 0;
    QTest::newRow("the page replaces the video") << "devChanged"
                                                 << "primaryDev_:YUY2" << 1;
}

// The library detected motion just before the video went; the event comes after.
void MotionTest::eventOfAVideoGoneIsDropped()
{
    QFETCH(QString, method);
    QFETCH(QString, argument);
    QFETCH(int, videosAfter);

    CameraRig rig(motionCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"SetMoveDetec"}));
    const int videosBefore = rig.openedVideos().size();
    page->clearSignals();

    // The latency of 1000 ms holds the callback back long enough for the page to remove the video
    // first.
    rig.write(motionCameras(), motion(1, 1000));
    QVERIFY(rig.waitForRigLoaded());
    // The detection must be in the trace before the video goes; otherwise the event would not
    // belong to the old video.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.traceLines().filter(QStringLiteral("motion detected(")).isEmpty(), 5000);
    QVERIFY(page->call(method, {argument}));
    QCOMPARE(rig.openedVideos().size(), videosBefore + videosAfter);
    // The callback still arrives, so it is the service that has to recognise the event as
    // outdated.
    QTRY_COMPARE_WITH_TIMEOUT(motionCallbacks(rig), 1, 5000);
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(page->signalCount(photos), 0);
    QCOMPARE(replies(*page).filter(QStringLiteral("savePhoto")), QStringList());

    // A new video starts without detection.
    rig.write(motionCameras(), motion(2));
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    // The count stays at 1: the second motion brings no callback, neither with the video closed
    // nor with a new one open.
    QCOMPARE(motionCallbacks(rig), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
    const QString log = rig.service().logText();
    QCOMPARE(engineLines(log, "Motion::takeMotionStill", "motion of a video no longer watched: dropped").size(), 1);
    // The drop comes before the save: the log shows no save action for the page's photo command.
    QCOMPARE(engineLines(log, "getActionType", quoted("savePhotoPriDev")).size(), 0);
}

// The held still, the page and the save stay as they were when no frame comes.
void MotionTest::stillThatCannotBeTakenChangesNothing()
{
    CameraRig rig(motionCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    // Takes a still first, so that there is a held one the failed motion could wrongly replace.
    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    QVERIFY(page->call("get_actionType", {"SetMoveDetec"}));
    page->clearSignals();

    // Motion and failure go out in one description, so frames already fail when the event arrives.
    rig.write(motionCameras(), withEntries(motion(1), {{"fail", QJsonObject{{"QuorlVideo_CreateImage", true}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(motionCallbacks(rig), 1, 5000);
    // The callback alone does not show that a frame was tried. This waits for the failed attempt
    // after it, so the checks below do not run too early.
    QTRY_VERIFY(
        !rig.traceFrom("callback motion(").filter(QRegularExpression("QuorlVideo_CreateImage\\(.*= null$")).isEmpty());
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(page->signalCount(photos), 0);
    // The single reply is the version; the failed still is not reported to the page.
    QCOMPARE(replies(*page).size(), 1);

    // The still from before the motion is still held and saves.
    rig.write(motionCameras());
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    const QString saved = savedPath(replies(*page).last());
    QVERIFY2(!saved.isEmpty(), qPrintable(replies(*page).join('|')));
    QVERIFY(nearColour(backgroundPixel(QImage(saved, "JPG")), blue));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
    QCOMPARE(engineLines(rig.service().logText(), "Motion::takeMotionStill", "motion: no frame, the held still stays")
                 .size(),
             1);
}

QTEST_GUILESS_MAIN(MotionTest)
#include "tst_motion.moc"
