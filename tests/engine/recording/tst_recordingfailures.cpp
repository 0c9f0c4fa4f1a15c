/*
 * Makes chosen calls of the camera library fail and checks how a recording request ends. Each row
 * of failures_data() gives the page mode, the command, the calls to fail and the outcome expected.
 * failures() starts a fresh CameraRig with them, loads a page, sends one get_functionTypes request
 * and compares the replies, the engine log and, where no reply is expected, the call trace. The
 * rig is stopped before its trace errors are read, so that the clean-up at exit counts as well.
 */
#include "enginelogcheck.h"
#include "recordingfiles.h"
#include "stillpage.h"

#include <QTest>

// Recordings the camera library fails: the replies, the log, and the captures left behind.

namespace {

// Builds the text the engine logs for a request: the arguments joined by semicolons, a short list
// first filled up to four with empty ones. {"a", "b"} gives a;b;; because the empty arguments keep
// their separators.
QString getFunctionTypesLog(const QStringList &args)
{
    QStringList all = args;
    while (all.size() < 4)
        all << QString();
    return all.join(';');
}

}  // namespace

class RecordingFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void failures_data();
    void failures();
};

void RecordingFailuresTest::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("failures");
    QTest::addColumn<QStringList>("expected");
    // True where the engine logs a :done line for the request. With a single camera, a failure
    // before the start of the capture leaves the line out, while a failed start still logs it.
    QTest::addColumn<bool>("exitLine");

    // A failure value of true fails the call each time, an array only some of the time: with {1} a
    // recording of both cameras reports one missing source and still starts, with true it reports
    // two and the start fails as well.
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
    // With both cameras the replies keep the priRecord_ prefix, whichever camera the failure
    // concerns.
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
    // The empty reply list also makes failures() demand that no capture function was called at
    // all.
    QTest::newRow("both: one camera open") << "one"
                                           << "DoubleRecording" << QJsonObject() << QStringList() << false;
}

// A capture left behind by a failure is released with the rest at exit.
void RecordingFailuresTest::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, command);
    QFETCH(QJsonObject, failures);
    QFETCH(QStringList, expected);
    QFETCH(bool, exitLine);

    CameraRig rig(recordingCameras(), failing(failures));
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    // One list serves both the request and the search in the log, because the log line is found by
    // exactly these arguments.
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

// The class is defined in a .cpp file, so the code that moc generates for its Q_OBJECT has to be
// included after the definition.
QTEST_GUILESS_MAIN(RecordingFailuresTest)
#include "tst_recordingfailures.moc"
