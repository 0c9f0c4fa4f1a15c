/*
 * Checks what the arguments of a recording request turn into when the capture is prepared. Each
 * row gives the command, its audio and mode arguments, the number of audio devices and the size of
 * both cameras. captureSettings() sends the request and compares the one prepare call in the trace
 * and the one reply with the row. Each row gets a CameraRig of its own, because the sizes and the
 * devices are handed over when it is constructed.
 */
#include "recordingfiles.h"
#include "stillpage.h"

#include <QTest>

// The capture settings a recording is prepared with: audio, frame rate, mode and size.

class RecordingSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void captureSettings_data();
    void captureSettings();
};

void RecordingSettingsTest::captureSettings_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("audioDeviceCount");
    QTest::addColumn<QSize>("primarySize");
    QTest::addColumn<QSize>("secondarySize");
    // The prepare call as traced: audio device, frame rate, mode, width, height and one more
    // argument, with the result after the equals sign. "2, 8, 1, 1280, 720, 1 = 1" is device 2 at
    // 8 frames in mode 1.
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("reply");

    const QSize pri(1280, 720);
    const QSize sub(640, 480);
    QTest::newRow("large primary video") << "priRecord"
                                         << "-1"
                                         << "" << 1 << QSize(2592, 1944) << sub << "-1, 8, 1, 1600, 1200, 1 = 1"
                                         << "priRecord_start";
    // 1920 x 1080 is wider than 1600 but lower than 1200, and the recording still gets the full
    // 1600 x 1200: the cap replaces both sides together.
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
    // Here only the height is over the cap of 1280 x 960, so 1024 comes down to 960 and the width
    // stays.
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
    // For a single camera the devices count from zero and the last one is taken: with 3 devices
    // the arguments 0, 1 and x all give 2. Only -1 is passed on as it is.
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
    // Without devices the number passed is 0. The library refuses the preparation with result 0,
    // and the reply names that failure instead of a start.
    QTest::newRow("no audio devices") << "priRecord"
                                      << "0"
                                      << "" << 0 << pri << sub << "0, 8, 1, 1280, 720, 1 = 0"
                                      << "priRecord_setVideoCapFail";
    QTest::newRow("mode") << "priRecord"
                          << "-1"
                          << "3" << 1 << pri << sub << "-1, 8, 3, 1280, 720, 1 = 1"
                          << "priRecord_start";
    // An empty mode becomes 1, a number is passed on, and text that is no number becomes 0.
    QTest::newRow("mode that is no number") << "subRecord"
                                            << "-1"
                                            << "m" << 1 << pri << sub << "-1, 8, 0, 640, 480, 1 = 1"
                                            << "subRecord_start";
    // With both cameras the audio argument counts from one, and 0 means no audio: 2 of 3 devices
    // gives index 1, and 0 gives -1. A number past the last device, 2 of 1, falls back to index 0.
    // The frame rate is 15 and the size 1920 x 1080, although the cameras here give 1280 x 720 and
    // 640 x 480.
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

void RecordingSettingsTest::captureSettings()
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
    // One entry means that one capture was prepared, for both cameras together too. A refused
    // preparation is listed as well.
    QCOMPARE(preparedCaptures(rig), QStringList{prepared});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(RecordingSettingsTest)
#include "tst_recordingsettings.moc"
