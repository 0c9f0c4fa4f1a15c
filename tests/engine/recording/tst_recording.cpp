/*
 * Asks the service for recordings through the page and checks each from several sides: the
 * replies, the capture calls in the trace, and the video file with its first frame. The tests
 * share one course: start a rig, open a page, send get_functionTypes with command, path, audio and
 * a fourth value, then stop the rig and look for trace errors. The deferred test differs in
 * sending its request before html_loaded, so that the recording has to wait for its video.
 */
#include "recordingfiles.h"
#include "stillpage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Recordings of the primary camera, the secondary camera or both: the files, deferred requests
// and the folders they go to.

namespace {

// Gives the output path of each prepared capture in call order, taken from the quoted second
// argument. A call that does not match adds an empty string instead of being skipped, so the list
// keeps one entry per call.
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
    // Audio "0" gives the primary recording a sound track and "-1" gives the secondary none. The
    // recording of both has none although it is asked for with "0".
    QTest::addColumn<bool>("withAudio");
    // Points of the frame and the camera colour each shows.
    QTest::addColumn<QList<QPoint>>("points");
    // Paired with the points by index, so both lists need the same length.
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
    // One 1920 x 1080 frame holds both pictures: blue of the primary camera near the lower right
    // corner, green of the secondary at (390, 290). The replies are those of the primary side.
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
    // Checked before the stop, so that a file written only at the end would not pass.
    QVERIFY(isGrowing(path));

    QVERIFY(page->call("get_actionType", {stopAction}));
    QCOMPARE(replies(*page), QStringList({startReply, stopAction}));
    // Read straight after the stop call without waiting: the file must be complete by the time the
    // call returns.
    const AviFile avi = readAvi(path);
    QVERIFY(isFinished(path));
    QCOMPARE(avi.frameSize, frameSize);
    QCOMPARE(avi.hasAudio, withAudio);
    const QImage frame = QImage::fromData(avi.firstFrame, "JPG");
    // The size in the file's header and the size of the decoded picture are checked separately, as
    // they could differ.
    QCOMPARE(frame.size(), frameSize);
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(nearColour(frame.pixel(points.at(i)), colours.at(i)), qPrintable(colours.at(i)));

    // Stopped means finished: the file no longer grows.
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(readAvi(path).size, avi.size);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void RecordingTest::deferredRecording_data()
{
    QTest::addColumn<QString>("command");
    // Sent between the request and the page load; empty means that nothing is sent.
    QTest::addColumn<QString>("actionBeforeLoad");
    // The recording and deskew replies of the page load, in order.
    QTest::addColumn<QStringList>("loadReplies");
    // The end of the expected prepare call, or empty when no capture may be prepared. The frame
    // size in it is that of the camera: 1280 x 720 for the primary, 640 x 480 for the secondary.
    QTest::addColumn<QString>("prepared");

    QTest::newRow("primary") << "priRecord"
                             << "" << QStringList{"priRecord_start"} << "-1, 8, 1, 1280, 720, 1 = 1";
    QTest::newRow("secondary") << "subRecord"
                               << "" << QStringList{"subRecord_start"} << "-1, 8, 1, 640, 480, 1 = 1";
    // A stop before the load gets no reply and leaves the waiting request in place, whereas the
    // page close further down drops it.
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

    // Audio devices are present, so a silent file cannot be put down to a lack of them.
    CameraRig rig(recordingCameras(), audioDevices(2));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    const QString path = rig.photoFolder() + "/later.avi";
    // The "0" for audio and the "3" are the values that the deferred recording must not take over.
    QVERIFY(page->call("get_functionTypes", {command, path, "0", "3"}));
    if (!actionBeforeLoad.isEmpty())
        QVERIFY(page->call("get_actionType", {actionBeforeLoad}));
    // Until the page loads there is neither a reply nor a single capture call.
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(traceCalls(rig, captureFunctions).isEmpty());

    QVERIFY(page->call("html_loaded", {"two"}));
    // The page load sends other replies as well; only those about recording and deskew are
    // compared, and their order counts.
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
    // Sent while the primary recording is still running, into a folder that does not exist.
    QVERIFY(page->call("get_functionTypes", {"DoubleRecording", both, "0", ""}));
    QCOMPARE(replies(*page), QStringList({"priRecord_start", "priRecord_setVideoCapFail"}));
    // The failing path reached the prepare call unchanged, so the failure comes from there and not
    // from an earlier check.
    QCOMPARE(preparedPaths(rig), QStringList({single, both}));
    QVERIFY(QFileInfo(scratch.filePath("a/b")).isDir());
    QVERIFY(!QFileInfo::exists(scratch.filePath("c")));
    // The recording of both replaced the primary one, which was finished first.
    QVERIFY(isFinished(single));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// No window is needed here: QImage decodes the frame without a GUI application.
QTEST_GUILESS_MAIN(RecordingTest)
#include "tst_recording.moc"
