/*
 * Checks the ways a recording can end and, above all, the order of the calls behind them: a
 * capture must be destroyed before a video it draws on is released. The tests cause an end through
 * the page, the release timer or the end of the program, then read the trace as a list of calls.
 * handlesIn() finds which captures and videos took part, and callIndex() gives the places in the
 * list whose order is compared. Files and replies show what the page gets to see of it.
 */
#include "enginelogcheck.h"
#include "recordingfiles.h"
#include "stillpage.h"

#include <QRegularExpression>
#include <QTest>

// How recordings end: a second start, a stop without a recording, the page close, a video
// closed under a recording and stops that fail.

namespace {

// The handle a trace call names, such as "capture#3" from "QuorlGlobal_CreatVideoCap() = capture#3".
QStringList handlesIn(const QStringList &calls, const QString &kind)
{
    // A handle is a lower-case word, a hash and a number.
    static const QRegularExpression handle(QStringLiteral("\\b([a-z]+#\\d+)\\b"));
    QStringList handles;
    for (const QString &call : calls) {
        auto matches = handle.globalMatch(call);
        // One call may name several handles. From calls naming capture#1 with video#2 and then
        // capture#1 with video#3, the kind "video" yields video#2 and video#3.
        while (matches.hasNext()) {
            const QString found = matches.next().captured(1);
            // The hash is part of the comparison, so a longer word that merely begins with the
            // kind is not taken. Handles keep the order of their first appearance, which lets the
            // tests use first() and last() as oldest and newest.
            if (found.startsWith(kind + '#') && !handles.contains(found))
                handles << found;
        }
    }
    return handles;
}

// Gives the place of the first call that begins with the text, or -1. Callers include the closing
// bracket after a handle, so that capture#1 does not also find capture#10.
int callIndex(const QStringList &calls, const QString &call)
{
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i).startsWith(call))
            return i;
    }
    return -1;
}

}  // namespace

class RecordingEndsTest : public QObject
{
    Q_OBJECT

private slots:
    void startingAgainReplacesTheRecording();
    void stopWithoutRecording();
    void pageCloseStopsBothRecordings();
    void closingEitherVideoEndsARecordingOfBoth();
    void aFailedStopNeverLeavesItsVideoInUse_data();
    void aFailedStopNeverLeavesItsVideoInUse();
};

// A second start on the same side finishes the first file, without a stop reply.
void RecordingEndsTest::startingAgainReplacesTheRecording()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString first = rig.photoFolder() + "/first.avi";
    const QString second = rig.photoFolder() + "/second.avi";
    QVERIFY(page->call("get_functionTypes", {"priRecord", first, "-1", ""}));
    // The first file must have grown before the second start, so that the start meets a recording
    // in full swing.
    QVERIFY(growsTo(first, 2));
    QVERIFY(page->call("get_functionTypes", {"priRecord", second, "-1", ""}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "priRecord_start"}));
    QVERIFY(isFinished(first));
    QVERIFY(isGrowing(second));

    const QStringList calls = traceCalls(rig, captureFunctions);
    const QStringList captures = handlesIn(calls, "capture");
    // Each start gets a capture of its own, and the old one must be destroyed before the new one
    // is created.
    QCOMPARE(captures.size(), 2);
    QVERIFY(callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + captures.first() + ")")
            < callIndex(calls, "QuorlGlobal_CreatVideoCap() = " + captures.last()));

    QVERIFY(page->call("get_actionType", {"stopPriRecord"}));
    QCOMPARE(replies(*page).last(), QStringLiteral("stopPriRecord"));
    QVERIFY(isFinished(second));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingEndsTest::stopWithoutRecording()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    for (const char *action : {"stopPriRecord", "stopSubRecord"}) {
        QVERIFY(page->call("get_actionType", {action}));
        // No reply reaches the page, so the log has to show that the stop was handled, exactly
        // once for each action.
        QCOMPARE(engineLines(rig.service().logText(), "getActionType", quoted(QLatin1String(action) + ":done")).size(),
                 1);
    }
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(traceCalls(rig, captureFunctions).isEmpty());
    QVERIFY(rig.stop());
}

// The page close finishes both recordings without a reply; the videos stay open for
// the next recording.
void RecordingEndsTest::pageCloseStopsBothRecordings()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString primary = rig.photoFolder() + "/primary.avi";
    const QString secondary = rig.photoFolder() + "/secondary.avi";
    QVERIFY(page->call("get_functionTypes", {"priRecord", primary, "-1", ""}));
    QVERIFY(page->call("get_functionTypes", {"subRecord", secondary, "-1", ""}));
    QVERIFY(growsTo(primary, 1) && growsTo(secondary, 1));
    // Drops the two start replies, so that the comparison below sees only what the page close
    // itself sends.
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(isFinished(primary));
    QVERIFY(isFinished(secondary));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DestroyVideoCap"}).size(), 2);

    // The page is not loaded again in between: an immediate start reply shows that the video was
    // still open.
    QVERIFY(page->call("get_functionTypes", {"priRecord", rig.photoFolder() + "/again.avi", "-1", ""}));
    QCOMPARE(replies(*page), QStringList{"priRecord_start"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A recording of both cameras sits on the primary side, and is ended (with the primary
// side's reply) before either of its videos goes.
void RecordingEndsTest::closingEitherVideoEndsARecordingOfBoth()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/both.avi";
    QVERIFY(page->call("get_functionTypes", {"DoubleRecording", path, "0", ""}));
    QVERIFY(growsTo(path, 2));

    // Closes the secondary video, although the recording and its reply belong to the primary side.
    QVERIFY(page->call("get_actionType", {"closeSubVideo"}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "stopPriRecord"}));
    QVERIFY(isFinished(path));
    const QStringList calls = traceCalls(rig, captureFunctions + QStringList{"QuorlVideo_Release"});
    // The two videos fed into the capture, in the order they were added.
    const QStringList sources = handlesIn(calls.filter("QuorlGlobal_VideoCapAddVideoSrcEx"), "video");
    QCOMPARE(sources.size(), 2);
    const QString capture = handlesIn(calls, "capture").first();
    // Should the release be absent from the trace, its index is -1 and the comparison fails as
    // well.
    QVERIFY(callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + capture + ")")
            < callIndex(calls, "QuorlVideo_Release(" + sources.last() + ")"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingEndsTest::aFailedStopNeverLeavesItsVideoInUse_data()
{
    QTest::addColumn<QString>("command");
    // How the videos go: a page request, or "timer" (the page closes and the release
    // follows) or "exit" (the program ends).
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("argument");

    QTest::newRow("the page closes the primary video") << "priRecord"
                                                       << "get_actionType"
                                                       << "closePriVideo";
    QTest::newRow("the page switches the primary media type") << "priRecord"
                                                              << "devChanged"
                                                              << "primaryDev_:YUY2";
    QTest::newRow("the page closes the secondary video") << "subRecord"
                                                         << "get_actionType"
                                                         << "closeSubVideo";
    QTest::newRow("the page closes a video of a recording of both") << "DoubleRecording"
                                                                    << "get_actionType"
                                                                    << "closeSubVideo";
    // The argument is the command of the second recording, which is sent with a path of its own.
    QTest::newRow("a new recording takes the side") << "priRecord"
                                                    << "get_functionTypes"
                                                    << "priRecord";
    QTest::newRow("the release after the page closed") << "DoubleRecording"
                                                       << "timer"
                                                       << "";
    QTest::newRow("the program ends") << "priRecord"
                                      << "exit"
                                      << "";
}

// Captures whose stop fails are destroyed all the same before their videos are
// released, and none is left behind.
void RecordingEndsTest::aFailedStopNeverLeavesItsVideoInUse()
{
    QFETCH(QString, command);
    QFETCH(QString, method);
    QFETCH(QString, argument);

    // Every stop of a capture fails in this rig, and the trace shows such a call with the result
    // 0.
    CameraRig rig(recordingCameras(), failing({{"QuorlGlobal_VideoCapStop", true}}));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/video.avi";
    QVERIFY(page->call("get_functionTypes", {command, path, "-1", ""}));
    QVERIFY(growsTo(path, 2));

    if (method == QLatin1String("timer")) {
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
        // After a failed stop the page close leaves the capture standing, unlike a successful one,
        // which destroys it at once. Only the later release clears it away.
        QVERIFY(traceCalls(rig, {"QuorlGlobal_DestroyVideoCap"}).isEmpty());
        // The release comes 15 s after the page close; the limit of 25 s leaves room for a slow
        // machine.
        QVERIFY(QTest::qWaitFor([&] { return rig.service().logText().contains("on_timerout:start"); }, 25000));
        // The log line marks only the start of the release. This call is answered after the
        // release has run, so the trace read below holds all of it.
        QVERIFY(page->call("get_actionType", {"getVersion"}));
    } else if (method == QLatin1String("exit")) {
        QVERIFY(rig.stop());
    } else if (method == QLatin1String("get_functionTypes")) {
        QVERIFY(page->call(method, {argument, rig.photoFolder() + "/next.avi", "-1", ""}));
    } else {
        QVERIFY(page->call(method, {argument}));
    }
    // A stop that failed must not be reported to the page as done.
    QVERIFY(!replies(*page).contains("stopPriRecord"));
    QVERIFY(!replies(*page).contains("stopSubRecord"));

    const QStringList calls = traceCalls(rig, captureFunctions + QStringList{"QuorlVideo_Release"});
    const QString capture = handlesIn(calls, "capture").first();
    // The first capture is the one whose stop failed; the row with a new recording creates a
    // second one after it.
    const int destroyed = callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + capture + ")");
    QVERIFY2(destroyed >= 0, qPrintable(calls.join('\n')));
    QVERIFY(callIndex(calls, "QuorlGlobal_VideoCapStop(" + capture + ") = 0") < destroyed);
    // Takes the videos of this capture alone: the comma after the handle keeps capture#1 apart
    // from capture#10, and the optional "Ex" covers both ways of adding a source.
    const QStringList sources = handlesIn(
        calls.filter(QRegularExpression("^QuorlGlobal_VideoCapAddVideoSrc(Ex)?\\(" + capture + ",")), "video");
    QVERIFY(!sources.isEmpty());
    for (const QString &video : sources) {
        const int released = callIndex(calls, "QuorlVideo_Release(" + video + ")");
        // A video may still be open at this point, as when a new recording takes the side and goes
        // on using it. If it was released, that must come after the capture was destroyed.
        QVERIFY2(released < 0 || released > destroyed, qPrintable(video));
    }
    // The "exit" row has already stopped the rig above.
    if (method != QLatin1String("exit"))
        QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(RecordingEndsTest)
#include "tst_recordingends.moc"
