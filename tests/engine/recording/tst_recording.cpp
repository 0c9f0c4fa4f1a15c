#include "avifile.h"
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Recordings of the primary camera, the secondary camera or both: the files, the
// capture settings, the replies, deferred requests, and how recordings end.
class RecordingTest : public QObject
{
    Q_OBJECT
private slots:
    void recordsIntoAPlayableFile_data();
    void recordsIntoAPlayableFile();
    void captureSettings_data();
    void captureSettings();
    void deferredRecording_data();
    void deferredRecording();
    void outputFolders();
    void failures_data();
    void failures();
    void startingAgainReplacesTheRecording();
    void stopWithoutRecording();
    void pageCloseStopsBothRecordings();
    void closingEitherVideoEndsARecordingOfBoth();
    void aFailedStopNeverLeavesItsVideoInUse_data();
    void aFailedStopNeverLeavesItsVideoInUse();
};

namespace {

const QStringList captureFunctions = {"QuorlGlobal_CreatVideoCap",       "QuorlGlobal_VideoCapPreCap",
                                      "QuorlGlobal_VideoCapAddVideoSrc", "QuorlGlobal_VideoCapAddVideoSrcEx",
                                      "QuorlGlobal_VideoCapStart",       "QuorlGlobal_VideoCapStop",
                                      "QuorlGlobal_DestroyVideoCap"};

QJsonArray recordingCameras(const QSize &primary = {1280, 720}, const QSize &secondary = {640, 480})
{
    return {camera("USB视频设备 A", 1, blue, resolutions({primary}, {{640, 480}})),
            camera("USB视频设备 B", 2, green, resolutions({secondary}))};
}

QJsonObject audioDevices(int count)
{
    return {{"audioDevices", count}};
}

QJsonObject failing(const QJsonObject &switches)
{
    return {{"fail", switches}};
}

// The arguments after the path of every prepared capture, and the prepare's result:
// "audio, frame rate, mode, width, height, option = result".
QStringList preparedCaptures(const CameraRig &rig)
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

QStringList preparedPaths(const CameraRig &rig)
{
    static const QRegularExpression preCap(QStringLiteral("^QuorlGlobal_VideoCapPreCap\\(capture#\\d+, \"([^\"]*)\""));
    QStringList paths;
    for (const QString &call : traceCalls(rig, {"QuorlGlobal_VideoCapPreCap"}))
        paths << preCap.match(call).captured(1);
    return paths;
}

bool growsTo(const QString &path, quint32 frames)
{
    return QTest::qWaitFor([&] { return readAvi(path).totalFrames >= frames; }, 10000);
}

// The recording is on disk and still being written.
bool isGrowing(const QString &path)
{
    if (!growsTo(path, 2))
        return false;
    const qint64 size = readAvi(path).size;
    return QTest::qWaitFor([&] { return readAvi(path).size > size; }, 10000);
}

bool isFinished(const QString &path)
{
    const AviFile avi = readAvi(path);
    return avi.valid && avi.indexed && avi.totalFrames > 0;
}

QString getFunctionTypesLog(const QStringList &args)
{
    QStringList all = args;
    while (all.size() < 4)
        all << QString();
    return all.join(';');
}

// The handle a trace call names, such as "capture#3" from "QuorlGlobal_CreatVideoCap() = capture#3".
QStringList handlesIn(const QStringList &calls, const QString &kind)
{
    static const QRegularExpression handle(QStringLiteral("\\b([a-z]+#\\d+)\\b"));
    QStringList handles;
    for (const QString &call : calls) {
        auto matches = handle.globalMatch(call);
        while (matches.hasNext()) {
            const QString found = matches.next().captured(1);
            if (found.startsWith(kind + '#') && !handles.contains(found))
                handles << found;
        }
    }
    return handles;
}

int callIndex(const QStringList &calls, const QString &call)
{
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i).startsWith(call))
            return i;
    }
    return -1;
}

}  // namespace

void RecordingTest::recordsIntoAPlayableFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("startReply");
    QTest::addColumn<QString>("stopAction");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<bool>("withAudio");
    // Points of the frame and the camera colour each shows.
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QStringList>("colours");

    QTest::newRow("primary camera") << "priRecord"
                                    << "0"
                                    << "priRecord_start"
                                    << "stopPriRecord" << QSize(1280, 720) << true << QList<QPoint>{{1270, 710}}
                                    << QStringList{blue};
    QTest::newRow("secondary camera") << "subRecord"
                                      << "-1"
                                      << "subRecord_start"
                                      << "stopSubRecord" << QSize(640, 480) << false << QList<QPoint>{{630, 470}}
                                      << QStringList{green};
    QTest::newRow("both cameras") << "DoubleRecording"
                                  << "0"
                                  << "priRecord_start"
                                  << "stopPriRecord" << QSize(1920, 1080) << false
                                  << QList<QPoint>{{1900, 1060}, {390, 290}} << QStringList{blue, green};
}

void RecordingTest::recordsIntoAPlayableFile()
{
    QFETCH(QString, command);
    QFETCH(QString, audio);
    QFETCH(QString, startReply);
    QFETCH(QString, stopAction);
    QFETCH(QSize, frameSize);
    QFETCH(bool, withAudio);
    QFETCH(QList<QPoint>, points);
    QFETCH(QStringList, colours);

    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/video.avi";

    QVERIFY(page->call("get_functionTypes", {command, path, audio, ""}));
    QCOMPARE(replies(*page), QStringList{startReply});
    QVERIFY(isGrowing(path));

    QVERIFY(page->call("get_actionType", {stopAction}));
    QCOMPARE(replies(*page), QStringList({startReply, stopAction}));
    const AviFile avi = readAvi(path);
    QVERIFY(isFinished(path));
    QCOMPARE(avi.frameSize, frameSize);
    QCOMPARE(avi.hasAudio, withAudio);
    const QImage frame = QImage::fromData(avi.firstFrame, "JPG");
    QCOMPARE(frame.size(), frameSize);
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(nearColour(frame.pixel(points.at(i)), colours.at(i)), qPrintable(colours.at(i)));

    // Stopped means finished: the file no longer grows.
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(readAvi(path).size, avi.size);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::captureSettings_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("audioDeviceCount");
    QTest::addColumn<QSize>("primarySize");
    QTest::addColumn<QSize>("secondarySize");
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("reply");

    const QSize pri(1280, 720);
    const QSize sub(640, 480);
    QTest::newRow("large primary video") << "priRecord"
                                         << "-1"
                                         << "" << 1 << QSize(2592, 1944) << sub << "-1, 8, 1, 1600, 1200, 1 = 1"
                                         << "priRecord_start";
    QTest::newRow("wide primary video") << "priRecord"
                                        << "-1"
                                        << "" << 1 << QSize(1920, 1080) << sub << "-1, 8, 1, 1600, 1200, 1 = 1"
                                        << "priRecord_start";
    QTest::newRow("primary video at the cap") << "priRecord"
                                              << "-1"
                                              << "" << 1 << QSize(1600, 1200) << sub << "-1, 8, 1, 1600, 1200, 1 = 1"
                                              << "priRecord_start";
    QTest::newRow("small primary video") << "priRecord"
                                         << "-1"
                                         << "" << 1 << pri << sub << "-1, 8, 1, 1280, 720, 1 = 1"
                                         << "priRecord_start";
    QTest::newRow("large secondary video") << "subRecord"
                                           << "-1"
                                           << "" << 1 << pri << QSize(1280, 1024) << "-1, 8, 1, 1280, 960, 1 = 1"
                                           << "subRecord_start";
    QTest::newRow("secondary video at the cap") << "subRecord"
                                                << "-1"
                                                << "" << 1 << pri << QSize(1280, 960) << "-1, 8, 1, 1280, 960, 1 = 1"
                                                << "subRecord_start";
    QTest::newRow("small secondary video") << "subRecord"
                                           << "-1"
                                           << "" << 1 << pri << sub << "-1, 8, 1, 640, 480, 1 = 1"
                                           << "subRecord_start";
    QTest::newRow("audio 0: the last device") << "priRecord"
                                              << "0"
                                              << "" << 3 << pri << sub << "2, 8, 1, 1280, 720, 1 = 1"
                                              << "priRecord_start";
    QTest::newRow("audio 1: the last device") << "subRecord"
                                              << "1"
                                              << "" << 3 << pri << sub << "2, 8, 1, 640, 480, 1 = 1"
                                              << "subRecord_start";
    QTest::newRow("audio that is no number") << "priRecord"
                                             << "x"
                                             << "" << 3 << pri << sub << "2, 8, 1, 1280, 720, 1 = 1"
                                             << "priRecord_start";
    QTest::newRow("no audio devices") << "priRecord"
                                      << "0"
                                      << "" << 0 << pri << sub << "0, 8, 1, 1280, 720, 1 = 0"
                                      << "priRecord_setVideoCapFail";
    QTest::newRow("mode") << "priRecord"
                          << "-1"
                          << "3" << 1 << pri << sub << "-1, 8, 3, 1280, 720, 1 = 1"
                          << "priRecord_start";
    QTest::newRow("mode that is no number") << "subRecord"
                                            << "-1"
                                            << "m" << 1 << pri << sub << "-1, 8, 0, 640, 480, 1 = 1"
                                            << "subRecord_start";
    QTest::newRow("both: audio device 2 of 1") << "DoubleRecording"
                                               << "2"
                                               << "" << 1 << pri << sub << "0, 15, 1, 1920, 1080, 1 = 1"
                                               << "priRecord_start";
    QTest::newRow("both: no audio") << "DoubleRecording"
                                    << "0"
                                    << "" << 1 << pri << sub << "-1, 15, 1, 1920, 1080, 1 = 1"
                                    << "priRecord_start";
    QTest::newRow("both: audio device 2 of 3") << "DoubleRecording"
                                               << "2"
                                               << "4" << 3 << pri << sub << "1, 15, 4, 1920, 1080, 1 = 1"
                                               << "priRecord_start";
}

void RecordingTest::captureSettings()
{
    QFETCH(QString, command);
    QFETCH(QString, audio);
    QFETCH(QString, mode);
    QFETCH(int, audioDeviceCount);
    QFETCH(QSize, primarySize);
    QFETCH(QSize, secondarySize);
    QFETCH(QString, prepared);
    QFETCH(QString, reply);

    CameraRig rig(recordingCameras(primarySize, secondarySize), audioDevices(audioDeviceCount));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {command, rig.photoFolder() + "/video.avi", audio, mode}));
    QCOMPARE(replies(*page), QStringList{reply});
    QCOMPARE(preparedCaptures(rig), QStringList{prepared});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::deferredRecording_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("actionBeforeLoad");
    // The recording and deskew replies of the page load, in order.
    QTest::addColumn<QStringList>("loadReplies");
    QTest::addColumn<QString>("prepared");

    QTest::newRow("primary") << "priRecord"
                             << "" << QStringList{"priRecord_start"} << "-1, 8, 1, 1280, 720, 1 = 1";
    QTest::newRow("secondary") << "subRecord"
                               << "" << QStringList{"subRecord_start"} << "-1, 8, 1, 640, 480, 1 = 1";
    QTest::newRow("not cancelled by a stop")
        << "priRecord"
        << "stopPriRecord" << QStringList{"priRecord_start"} << "-1, 8, 1, 1280, 720, 1 = 1";
    QTest::newRow("recording before deskew")
        << "priRecord"
        << "setdeskew" << QStringList{"priRecord_start", "setdeskew_success"} << "-1, 8, 1, 1280, 720, 1 = 1";
    QTest::newRow("cancelled by the page close") << "priRecord"
                                                 << "closeSignal" << QStringList() << "";
    QTest::newRow("both cameras are never deferred") << "DoubleRecording"
                                                     << "" << QStringList() << "";
}

// A recording asked for before its video opened starts with the video, without audio
// and in mode 1 whatever the page asked for.
void RecordingTest::deferredRecording()
{
    QFETCH(QString, command);
    QFETCH(QString, actionBeforeLoad);
    QFETCH(QStringList, loadReplies);
    QFETCH(QString, prepared);

    CameraRig rig(recordingCameras(), audioDevices(2));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/later.avi";
    QVERIFY(page->call("get_functionTypes", {command, path, "0", "3"}));
    if (!actionBeforeLoad.isEmpty())
        QVERIFY(page->call("get_actionType", {actionBeforeLoad}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(traceCalls(rig, captureFunctions).isEmpty());

    QVERIFY(page->call("html_loaded", {"two"}));
    const QStringList got = replies(*page).filter(QRegularExpression("Record|deskew"));
    QCOMPARE(got, loadReplies);
    QCOMPARE(preparedCaptures(rig), prepared.isEmpty() ? QStringList() : QStringList{prepared});
    if (!prepared.isEmpty()) {
        QCOMPARE(preparedPaths(rig), QStringList{path});
        QVERIFY(isGrowing(path));
        QVERIFY(!readAvi(path).hasAudio);
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A single-camera recording creates its missing folders; a recording of both hands
// the path over as it is and creates nothing.
void RecordingTest::outputFolders()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QTemporaryDir scratch;
    const QString single = scratch.filePath("a/b/single.avi");
    const QString both = scratch.filePath("c/d/both.avi");

    QVERIFY(page->call("get_functionTypes", {"priRecord", single, "-1", ""}));
    QVERIFY(page->call("get_functionTypes", {"DoubleRecording", both, "0", ""}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "priRecord_setVideoCapFail"}));
    QCOMPARE(preparedPaths(rig), QStringList({single, both}));
    QVERIFY(QFileInfo(scratch.filePath("a/b")).isDir());
    QVERIFY(!QFileInfo::exists(scratch.filePath("c")));
    // The recording of both replaced the primary one, which was finished first.
    QVERIFY(isFinished(single));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("failures");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("exitLine");

    const QJsonArray secondaryCamera{1};
    QTest::newRow("primary: no capture") << "two"
                                         << "priRecord" << QJsonObject{{"QuorlGlobal_CreatVideoCap", true}}
                                         << QStringList{"priRecord_createVideoCapFail"} << false;
    QTest::newRow("primary: not prepared") << "two"
                                           << "priRecord" << QJsonObject{{"QuorlGlobal_VideoCapPreCap", true}}
                                           << QStringList{"priRecord_setVideoCapFail"} << false;
    QTest::newRow("primary: no source") << "two"
                                        << "priRecord" << QJsonObject{{"QuorlGlobal_VideoCapAddVideoSrc", true}}
                                        << QStringList{"priRecord_AddVideoSrcFail"} << false;
    QTest::newRow("primary: no start") << "two"
                                       << "priRecord" << QJsonObject{{"QuorlGlobal_VideoCapStart", true}}
                                       << QStringList{"priRecord_VideoCapStartFail"} << true;
    QTest::newRow("secondary: no capture") << "two"
                                           << "subRecord" << QJsonObject{{"QuorlGlobal_CreatVideoCap", true}}
                                           << QStringList{"subRecord_createVideoCapFail"} << false;
    QTest::newRow("secondary: not prepared") << "two"
                                             << "subRecord" << QJsonObject{{"QuorlGlobal_VideoCapPreCap", true}}
                                             << QStringList{"subRecord_setVideoCapFail"} << false;
    QTest::newRow("secondary: no source") << "two"
                                          << "subRecord" << QJsonObject{{"QuorlGlobal_VideoCapAddVideoSrc", true}}
                                          << QStringList{"subRecord_AddVideoSrcFail"} << false;
    QTest::newRow("secondary: no start") << "two"
                                         << "subRecord" << QJsonObject{{"QuorlGlobal_VideoCapStart", true}}
                                         << QStringList{"subRecord_VideoCapStartFail"} << true;
    QTest::newRow("both: no capture") << "two"
                                      << "DoubleRecording" << QJsonObject{{"QuorlGlobal_CreatVideoCap", true}}
                                      << QStringList{"priRecord_createVideoCapFail"} << false;
    QTest::newRow("both: not prepared") << "two"
                                        << "DoubleRecording" << QJsonObject{{"QuorlGlobal_VideoCapPreCap", true}}
                                        << QStringList{"priRecord_setVideoCapFail"} << false;
    QTest::newRow("both: secondary source missing")
        << "two"
        << "DoubleRecording" << QJsonObject{{"QuorlGlobal_VideoCapAddVideoSrcEx", secondaryCamera}}
        << QStringList{"priRecord_AddVideoSrcFail", "priRecord_start"} << true;
    QTest::newRow("both: no source") << "two"
                                     << "DoubleRecording" << QJsonObject{{"QuorlGlobal_VideoCapAddVideoSrcEx", true}}
                                     << QStringList{"priRecord_AddVideoSrcFail", "priRecord_AddVideoSrcFail",
                                                    "priRecord_VideoCapStartFail"}
                                     << true;
    QTest::newRow("both: one camera open") << "one"
                                           << "DoubleRecording" << QJsonObject() << QStringList() << false;
}

// A capture left behind by a failure is released with the rest at exit.
void RecordingTest::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, command);
    QFETCH(QJsonObject, failures);
    QFETCH(QStringList, expected);
    QFETCH(bool, exitLine);

    CameraRig rig(recordingCameras(), failing(failures));
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    const QStringList args = {command, rig.photoFolder() + "/video.avi", "-1", ""};
    QVERIFY(page->call("get_functionTypes", args));
    QCOMPARE(replies(*page), expected);
    const QString logItem = quoted(getFunctionTypesLog(args) + ":done");
    QCOMPARE(engineLines(rig.service().logText(), "getFunctionTypes", logItem).size(), exitLine ? 1 : 0);
    if (expected.isEmpty())
        QVERIFY(traceCalls(rig, captureFunctions).isEmpty());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A second start on the same side finishes the first file, without a stop reply.
void RecordingTest::startingAgainReplacesTheRecording()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString first = rig.photoFolder() + "/first.avi";
    const QString second = rig.photoFolder() + "/second.avi";
    QVERIFY(page->call("get_functionTypes", {"priRecord", first, "-1", ""}));
    QVERIFY(growsTo(first, 2));
    QVERIFY(page->call("get_functionTypes", {"priRecord", second, "-1", ""}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "priRecord_start"}));
    QVERIFY(isFinished(first));
    QVERIFY(isGrowing(second));

    const QStringList calls = traceCalls(rig, captureFunctions);
    const QStringList captures = handlesIn(calls, "capture");
    QCOMPARE(captures.size(), 2);
    QVERIFY(callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + captures.first() + ")")
            < callIndex(calls, "QuorlGlobal_CreatVideoCap() = " + captures.last()));

    QVERIFY(page->call("get_actionType", {"stopPriRecord"}));
    QCOMPARE(replies(*page).last(), QStringLiteral("stopPriRecord"));
    QVERIFY(isFinished(second));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::stopWithoutRecording()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    for (const char *action : {"stopPriRecord", "stopSubRecord"}) {
        QVERIFY(page->call("get_actionType", {action}));
        QCOMPARE(engineLines(rig.service().logText(), "getActionType", quoted(QLatin1String(action) + ":done")).size(),
                 1);
    }
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(traceCalls(rig, captureFunctions).isEmpty());
    QVERIFY(rig.stop());
}

// The page close finishes both recordings without a reply; the videos stay open for
// the next recording.
void RecordingTest::pageCloseStopsBothRecordings()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString primary = rig.photoFolder() + "/primary.avi";
    const QString secondary = rig.photoFolder() + "/secondary.avi";
    QVERIFY(page->call("get_functionTypes", {"priRecord", primary, "-1", ""}));
    QVERIFY(page->call("get_functionTypes", {"subRecord", secondary, "-1", ""}));
    QVERIFY(growsTo(primary, 1) && growsTo(secondary, 1));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(isFinished(primary));
    QVERIFY(isFinished(secondary));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DestroyVideoCap"}).size(), 2);

    QVERIFY(page->call("get_functionTypes", {"priRecord", rig.photoFolder() + "/again.avi", "-1", ""}));
    QCOMPARE(replies(*page), QStringList{"priRecord_start"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A recording of both cameras sits on the primary side, and is ended (with the primary
// side's reply) before either of its videos goes.
void RecordingTest::closingEitherVideoEndsARecordingOfBoth()
{
    CameraRig rig(recordingCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/both.avi";
    QVERIFY(page->call("get_functionTypes", {"DoubleRecording", path, "0", ""}));
    QVERIFY(growsTo(path, 2));

    QVERIFY(page->call("get_actionType", {"closeSubVideo"}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "stopPriRecord"}));
    QVERIFY(isFinished(path));
    const QStringList calls = traceCalls(rig, captureFunctions + QStringList{"QuorlVideo_Release"});
    const QStringList sources = handlesIn(calls.filter("QuorlGlobal_VideoCapAddVideoSrcEx"), "video");
    QCOMPARE(sources.size(), 2);
    const QString capture = handlesIn(calls, "capture").first();
    QVERIFY(callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + capture + ")")
            < callIndex(calls, "QuorlVideo_Release(" + sources.last() + ")"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::aFailedStopNeverLeavesItsVideoInUse_data()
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
void RecordingTest::aFailedStopNeverLeavesItsVideoInUse()
{
    QFETCH(QString, command);
    QFETCH(QString, method);
    QFETCH(QString, argument);

    CameraRig rig(recordingCameras(), failing({{"QuorlGlobal_VideoCapStop", true}}));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/video.avi";
    QVERIFY(page->call("get_functionTypes", {command, path, "-1", ""}));
    QVERIFY(growsTo(path, 2));

    if (method == QLatin1String("timer")) {
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
        QVERIFY(traceCalls(rig, {"QuorlGlobal_DestroyVideoCap"}).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return rig.service().logText().contains("on_timerout:start"); }, 25000));
        QVERIFY(page->call("get_actionType", {"getVersion"}));
    } else if (method == QLatin1String("exit")) {
        QVERIFY(rig.stop());
    } else if (method == QLatin1String("get_functionTypes")) {
        QVERIFY(page->call(method, {argument, rig.photoFolder() + "/next.avi", "-1", ""}));
    } else {
        QVERIFY(page->call(method, {argument}));
    }
    QVERIFY(!replies(*page).contains("stopPriRecord"));
    QVERIFY(!replies(*page).contains("stopSubRecord"));

    const QStringList calls = traceCalls(rig, captureFunctions + QStringList{"QuorlVideo_Release"});
    const QString capture = handlesIn(calls, "capture").first();
    const int destroyed = callIndex(calls, "QuorlGlobal_DestroyVideoCap(" + capture + ")");
    QVERIFY2(destroyed >= 0, qPrintable(calls.join('\n')));
    QVERIFY(callIndex(calls, "QuorlGlobal_VideoCapStop(" + capture + ") = 0") < destroyed);
    const QStringList sources = handlesIn(
        calls.filter(QRegularExpression("^QuorlGlobal_VideoCapAddVideoSrc(Ex)?\\(" + capture + ",")), "video");
    QVERIFY(!sources.isEmpty());
    for (const QString &video : sources) {
        const int released = callIndex(calls, "QuorlVideo_Release(" + video + ")");
        QVERIFY2(released < 0 || released > destroyed, qPrintable(video));
    }
    if (method != QLatin1String("exit"))
        QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(RecordingTest)
#include "tst_recording.moc"
