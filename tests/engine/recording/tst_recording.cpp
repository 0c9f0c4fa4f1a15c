#include "recordingfiles.h"
#include "stillpage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Recordings of the primary camera, the secondary camera or both: the files, the capture
// settings, the replies, deferred requests and the folders they go to.

namespace {

QJsonObject audioDevices(int count)
{
    return {{"audioDevices", count}};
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

}  // namespace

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
};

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

QTEST_GUILESS_MAIN(RecordingTest)
#include "tst_recording.moc"
