// Motion detection and the HID buttons: events come from the rig, on the library's own threads,
// only to the latest registration, and never after a disable or deinit has returned.
#include "CallbackLog.h"
#include "CameraFixture.h"

#include <QJsonArray>

#include <thread>

using platformtest::Bench;
using platformtest::camera;
using platformtest::resolutions;

namespace {

// Builds a complete rig, because a rewrite replaces the previous one and has to name the cameras
// again. Entries of extra are added at the top level, and one with an existing key would replace
// it.
QJsonObject counter(const QJsonObject &extra = {})
{
    const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{160, 120}});
    QJsonObject rig{
        {QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("A"), 1, QStringLiteral("#3050c8"), sizes),
                                               camera(QStringLiteral("B"), 2, QStringLiteral("#30a050"), sizes)}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        rig.insert(it.key(), it.value());
    return rig;
}

// Describes one motion event. A rewrite needs a new seq to count as another event; the tests count
// up from 1. Without a camera the event goes to the videos of both cameras, and latencyMs delays
// its delivery, which gives a test time to act while it is on its way.
QJsonObject motion(int seq, int camera = -1, int latencyMs = 0)
{
    // The parameter named camera hides the imported function here, which is why the cameras are
    // built in counter().
    QJsonObject entry{{QStringLiteral("seq"), seq}, {QStringLiteral("latencyMs"), latencyMs}};
    if (camera >= 0)
        entry.insert(QStringLiteral("camera"), camera);
    return counter({{QStringLiteral("motion"), entry}});
}

QJsonObject presses(const QList<int> &keys)
{
    QJsonArray list;
    for (int key : keys)
        list.append(key);
    // Counts on across the whole program run, so two calls with the same keys are still different
    // presses.
    static int seq = 0;
    return counter(
        {{QStringLiteral("hidButtons"), QJsonObject{{QStringLiteral("keys"), list}, {QStringLiteral("seq"), ++seq}}}});
}

// Collects the values in the order they arrived. Callbacks run on another thread, so a test waits
// for the expected number before calling this.
QList<int> values(const CallbackLog &log)
{
    QList<int> seen;
    for (size_t i = 0; i < log.size(); ++i)
        seen << log.at(i).event.value;
    return seen;
}

}  // namespace

// Several tests must show that a callback does not come. Instead of sleeping they enable a second
// listener, the witness, for the same or a later event; once it has been called, the silence of
// the other log means something.
class QuorlDllMotionTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // The first event names camera 0 and the second names none, so the primary log ends with two
    // entries and the secondary with one.
    void motionReachesTheVideosOfItsCamera()
    {
        bench().setRig(counter());
        OpenCamera primary(0, QUORL_SUBTYPE_MJPG, 0);
        OpenCamera secondary(1, QUORL_SUBTYPE_MJPG, 0);
        CallbackLog primaryLog;
        CallbackLog secondaryLog;
        QCOMPARE(QuorlVideo_EnableMoveDetec(primary.video, 0, CallbackLog::onVideo, &primaryLog), 1);
        QCOMPARE(QuorlVideo_EnableMoveDetec(secondary.video, 0, CallbackLog::onVideo, &secondaryLog), 1);

        bench().rewriteRig(motion(1, 0), Bench::Rewrite::Rename);
        QVERIFY(primaryLog.waitFor(1));
        QCOMPARE(primaryLog.at(0).event.video, primary.video);
        // Callers have to lock or hand over what a callback touches, since it runs outside their
        // thread.
        QVERIFY(primaryLog.at(0).thread != std::this_thread::get_id());

        bench().rewriteRig(motion(2), Bench::Rewrite::Rename);
        QVERIFY(primaryLog.waitFor(2));
        QVERIFY(secondaryLog.waitFor(1));
        // A second entry here would be the first event, which was meant for the other camera.
        QCOMPARE(secondaryLog.size(), size_t(1));
        QCOMPARE(secondaryLog.at(0).event.video, secondary.video);
        // Two callbacks for the primary video and one for the secondary make three.
        QCOMPARE(bench().traceMatching(QStringLiteral("callback motion\\(video#\\d+, 0, ptr\\)$")).size(), 3);
        // The logs were declared after the cameras and are destroyed first, so detection has to
        // stop before the scope ends; otherwise a late callback could write into a dead log.
        QCOMPARE(QuorlVideo_DisableMoveDetec(primary.video), 1);
        QCOMPARE(QuorlVideo_DisableMoveDetec(secondary.video), 1);
    }

    // Enabling again replaces the callback; a disable cancels an event on its way, and a
    // video enabled beside it shows when that event would have come.
    void enableReplacesAndDisableCancels()
    {
        bench().setRig(counter());
        OpenCamera watched(0, QUORL_SUBTYPE_MJPG, 0);
        OpenCamera other(1, QUORL_SUBTYPE_MJPG, 0);
        CallbackLog first;
        CallbackLog second;
        CallbackLog witness;
        QCOMPARE(QuorlVideo_EnableMoveDetec(watched.video, 0, CallbackLog::onVideo, &first), 1);
        QCOMPARE(QuorlVideo_EnableMoveDetec(watched.video, 0, CallbackLog::onVideo, &second), 1);
        QCOMPARE(QuorlVideo_EnableMoveDetec(other.video, 0, CallbackLog::onVideo, &witness), 1);
        bench().rewriteRig(motion(1), Bench::Rewrite::Rename);
        QVERIFY(witness.waitFor(1));
        QVERIFY(second.waitFor(1));
        // The first log stays empty although its registration was never disabled.
        QCOMPARE(first.size(), size_t(0));

        bench().rewriteRig(motion(2, -1, 300), Bench::Rewrite::Rename);
        // Counts setRig and two rewrites. The disable below has to come after this load, so that
        // the event is already pending, and before its 300 ms are over.
        QTRY_COMPARE(bench().traceMatching(QStringLiteral("rig: loaded")).size(), 3);
        QCOMPARE(QuorlVideo_DisableMoveDetec(watched.video), 1);
        QVERIFY(witness.waitFor(2));
        QCOMPARE(second.size(), size_t(1));
        // Disabling what is no longer enabled reports 0.
        QCOMPARE(QuorlVideo_DisableMoveDetec(watched.video), 0);
        QCOMPARE(QuorlVideo_DisableMoveDetec(other.video), 1);
    }

    // A released video gets no new events, but one detected before its release still comes,
    // with the handle it was detected for.
    void releasedVideoKeepsOnlyTheEventOnItsWay()
    {
        bench().setRig(counter());
        auto released = std::make_unique<OpenCamera>(0, QUORL_SUBTYPE_MJPG, 0);
        OpenCamera other(1, QUORL_SUBTYPE_MJPG, 0);
        // Kept because the OpenCamera is gone when the callback is checked; afterwards the handle
        // is compared, not used.
        const QuorlVideo releasedVideo = released->video;
        CallbackLog log;
        CallbackLog witness;
        QCOMPARE(QuorlVideo_EnableMoveDetec(releasedVideo, 0, CallbackLog::onVideo, &log), 1);
        QCOMPARE(QuorlVideo_EnableMoveDetec(other.video, 0, CallbackLog::onVideo, &witness), 1);
        bench().rewriteRig(motion(1, -1, 300), Bench::Rewrite::Rename);
        // Waits for setRig and the rewrite, so the release below falls within the event's 300 ms.
        QTRY_COMPARE(bench().traceMatching(QStringLiteral("rig: loaded")).size(), 2);
        released.reset();
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.at(0).event.video, releasedVideo);

        bench().rewriteRig(motion(2), Bench::Rewrite::Rename);
        QVERIFY(witness.waitFor(2));
        // The witness has heard both events, so the second one did not reach the released video.
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QuorlVideo_DisableMoveDetec(other.video), 1);
    }

    // Shutting the library down ends every detection, events on their way included.
    void deinitEndsEventsOnTheirWay()
    {
        bench().setRig(counter());
        // Declared outside the block, since the library holds its address while the event is
        // pending, longer than the camera is open.
        CallbackLog before;
        {
            OpenCamera released(0, QUORL_SUBTYPE_MJPG, 0);
            QCOMPARE(QuorlVideo_EnableMoveDetec(released.video, 0, CallbackLog::onVideo, &before), 1);
            bench().rewriteRig(motion(1, -1, 300), Bench::Rewrite::Rename);
            QTRY_COMPARE(bench().traceMatching(QStringLiteral("rig: loaded")).size(), 2);
        }
        QCOMPARE(QuorlGlobal_DeinitDevs(), 1);

        // The witness needs a running library, so it is started again.
        QCOMPARE(QuorlGlobal_InitDevs(0, nullptr), 1);
        OpenCamera witnessCamera(1, QUORL_SUBTYPE_MJPG, 0);
        CallbackLog witness;
        QCOMPARE(QuorlVideo_EnableMoveDetec(witnessCamera.video, 0, CallbackLog::onVideo, &witness), 1);
        // This event starts later and waits longer than the first, 400 ms against 300, so when it
        // arrives the cancelled one would already have come.
        bench().rewriteRig(motion(2, -1, 400), Bench::Rewrite::Rename);
        QVERIFY(witness.waitFor(1));
        QCOMPARE(before.size(), size_t(0));
        QCOMPARE(QuorlVideo_DisableMoveDetec(witnessCamera.video), 1);
    }

    // The list mixes ordinary keys with 0 and -1, which must be passed on unchanged and in order.
    void hidButtonsPressKeysInOrder()
    {
        // This press is in the rig before anyone listens.
        bench().setRig(presses({7}));
        CallbackLog log;
        QCOMPARE(QuorlGlobal_InitHidDev(CallbackLog::onValue, &log), 1);
        bench().rewriteRig(presses({3, 0, -1, 12}), Bench::Rewrite::Rename);
        QVERIFY(log.waitFor(4));
        // The press from before the buttons were ready is not replayed.
        QCOMPARE(values(log), (QList<int>{3, 0, -1, 12}));
        QVERIFY(log.at(0).thread != std::this_thread::get_id());
        QCOMPARE(bench().traceMatching(QStringLiteral("callback hidButton\\(12, ptr\\)$")).size(), 1);
        QCOMPARE(QuorlGlobal_DeinitHidDev(), 1);
    }

    // A second init replaces the callback; after deinit nothing comes, which a later init that
    // hears the next press shows.
    void hidInitReplacesAndDeinitEnds()
    {
        bench().setRig(counter());
        CallbackLog first;
        CallbackLog second;
        CallbackLog afterDeinit;
        QCOMPARE(QuorlGlobal_InitHidDev(CallbackLog::onValue, &first), 1);
        QCOMPARE(QuorlGlobal_InitHidDev(CallbackLog::onValue, &second), 1);
        bench().rewriteRig(presses({5}), Bench::Rewrite::Rename);
        QVERIFY(second.waitFor(1));
        QCOMPARE(first.size(), size_t(0));

        QCOMPARE(QuorlGlobal_DeinitHidDev(), 1);
        QCOMPARE(QuorlGlobal_DeinitHidDev(), 0);
        bench().rewriteRig(presses({6}), Bench::Rewrite::Rename);
        // setRig and two rewrites make three loads. Press 6 must have been taken in while nobody
        // listens; if the new init came first, it could be reported to the new listener.
        QTRY_COMPARE(bench().traceMatching(QStringLiteral("rig: loaded")).size(), 3);
        QCOMPARE(QuorlGlobal_InitHidDev(CallbackLog::onValue, &afterDeinit), 1);
        bench().rewriteRig(presses({8}), Bench::Rewrite::Rename);
        QVERIFY(afterDeinit.waitFor(1));
        // Had press 6 been kept for later, it would stand before the 8.
        QCOMPARE(values(afterDeinit), QList<int>{8});
        QCOMPARE(values(second), QList<int>{5});
        QCOMPARE(QuorlGlobal_DeinitHidDev(), 1);
    }
};

// QTRY_COMPARE runs an event loop while it waits, and the QCoreApplication made here is enough for
// that.
QTEST_GUILESS_MAIN(QuorlDllMotionTest)
#include "tst_quorldll_motion.moc"
