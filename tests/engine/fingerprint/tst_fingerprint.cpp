/*
 * Drives the fingerprint actions of a service from a page and checks three things: the replies the
 * page gets, the files written, and the library calls that the rig's trace records. Each test
 * builds its own CameraRig, opens a page through openCounter, sends actions with act, and lays a
 * finger by rewriting the rig's description while a capture is running. Replies arrive as
 * sendPrintInfo signals and are counted from the last clearSignals, so where a test clears decides
 * which indexes and totals it expects. Each test ends by stopping the service and only then
 * reading the trace errors, so calls made during shutdown are covered too.
 */
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The fingerprint actions: the reader initialised on demand, captures whose finger image reaches
// the page and the fingerprint folder, stops, and the verification of the last feature against the
// last template. Every case ends with no handle, memory block or text left in the stand-in.
class FingerprintTest : public QObject
{
    Q_OBJECT
private slots:
    void initialisesOnceOnDemand();
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it added, so the two names must stay paired.
    void initFailure_data();
    void initFailure();
    void captureRepliesAndFiles_data();
    void captureRepliesAndFiles();
    void unwritableFolderIsNotNamed();
    void stopReplies_data();
    void stopReplies();
    void captureSwitchStopsTheOther();
    void releaseStopsARunningCapture_data();
    void releaseStopsARunningCapture();
    void verify_data();
    void verify();
};

namespace {

// Builds the rig's "fingerprint" section. The "finger" key is present only for a number above 0,
// so 0 describes a reader with nothing on it; the score sits beside it and applies to the
// verification.
QJsonObject fingerprintRig(int finger, bool image = true, int score = 60)
{
    QJsonObject reader{{"image", image}, {"score", score}};
    if (finger > 0)
        reader.insert("finger", QJsonObject{{"seq", finger}});
    return {{"fingerprint", reader}};
}

QString fingerFolder(const CameraRig &rig)
{
    return rig.photoFolder() + QStringLiteral("/finger");
}

// The service on the rig with its fingerprint folder (created unless told otherwise); a page that
// has loaded nothing.
std::unique_ptr<PageClient> openCounter(CameraRig &rig, const QString &folder = QString())
{
    const QString target = folder.isEmpty() ? fingerFolder(rig) : folder;
    // Only the default folder is created here. A folder passed in is left as it is, which lets a
    // test hand over a path that cannot be created.
    if (folder.isEmpty())
        QDir().mkpath(target);
    // The save path is set before the page opens, so it is in place by the time the first action
    // is sent.
    rig.service().setIniValue(QStringLiteral("https/figerinfoSavePath"), target);
    return openLoadedPage(rig, QString());
}

// The result tells whether the call went through, not whether the action succeeded: initFailure
// expects true here although the library refuses to initialise. The outcome has to be read from
// the replies.
bool act(PageClient &page, const QString &action)
{
    return page.call(QStringLiteral("get_actionType"), {action});
}

// Lays a new finger on the reader and waits until the page got `replies` replies in all.
bool layFinger(CameraRig &rig, PageClient &page, int finger, int replies, bool image = true)
{
    // A capture must already be running. The awaited total counts from the last clearSignals and
    // includes the "Please press your fingers!" prompt if that was not cleared: 2 after clearing
    // it, 3 with it.
    rig.write(stillCameras(), fingerprintRig(finger, image));
    return page.waitForSignal(QStringLiteral("sendPrintInfo"), replies);
}

// Counts trace lines that contain the text anywhere, so a call can be given together with its
// result, as in "QuorlGlobal_GetBiokeyImage() = null".
int traceCount(const CameraRig &rig, const QString &call)
{
    return rig.traceLines().filter(call).size();
}

}  // namespace

void FingerprintTest::initialisesOnceOnDemand()
{
    CameraRig rig(stillCameras());
    auto page = openCounter(rig);
    QVERIFY(page);
    // No InitBiokey was sent before this capture, so the success reply ahead of the prompt shows
    // that the capture initialised the reader itself.
    QVERIFY(act(*page, "GetBiokeyFeature"));
    QCOMPARE(replies(*page), (QStringList{"InitBiokey_success!", "Please press your fingers!"}));
    page->clearSignals();
    QVERIFY(act(*page, "InitBiokey"));
    QVERIFY(act(*page, "InitBiokey"));
    QVERIFY(act(*page, "GetBiokeyTemplate"));
    QCOMPARE(replies(*page), (QStringList{"InitBiokey_success!", "InitBiokey_success!", "Please press your fingers!"}));
    // Two explicit InitBiokey actions were answered with success, yet the library was called once:
    // a reader that is already initialised is reported as such and not opened again.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitBiokey"}).size(), 1);
    page->clearSignals();
    QVERIFY(act(*page, "DeinitBiokey"));
    QVERIFY(act(*page, "DeinitBiokey"));
    // Two DeinitBiokey actions give one reply and one library call; the second finds nothing to
    // release and stays silent.
    QCOMPARE(replies(*page), QStringList{"DeinitBiokey!"});
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitBiokey"}), QStringList{"QuorlGlobal_DeinitBiokey() = 1"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A failed initialisation is told; a capture action still asks the library, which refuses.
void FingerprintTest::initFailure_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("InitBiokey") << "InitBiokey";
    QTest::newRow("GetBiokeyFeature") << "GetBiokeyFeature";
    QTest::newRow("GetBiokeyTemplate") << "GetBiokeyTemplate";
}

void FingerprintTest::initFailure()
{
    QFETCH(QString, action);
    CameraRig rig(stillCameras(), {{"fail", QJsonObject{{"QuorlGlobal_InitBiokey", true}}}});
    auto page = openCounter(rig);
    QVERIFY(page);
    QVERIFY(act(*page, action));
    QVERIFY(act(*page, "DeinitBiokey"));
    // One reply covers both actions. A failed capture sends no prompt after the failure text, and
    // DeinitBiokey says nothing because the reader was never initialised.
    QCOMPARE(replies(*page), QStringList{"InitBiokey_failed!"});
    // Dropping the first three letters turns "GetBiokeyFeature" into "BiokeyFeature", which gives
    // the library function QuorlGlobal_GetBiokeyFeature. The InitBiokey row starts no capture, so
    // it has no such call to look for.
    if (action != QLatin1String("InitBiokey"))
        QCOMPARE(traceCalls(rig, {"QuorlGlobal_Get" + action.mid(3)}).size(), 1);
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitBiokey"}), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The success tag with the image's path right after "!", then the image as base64; the pending
// name names this one file and is used up; a finger without an image replies nothing.
void FingerprintTest::captureRepliesAndFiles_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("pendingName");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("base64Tag");
    // The image name ends in Img1.jpg for a feature and Img2.jpg for a template; the part before
    // it is "Biokey" unless a pending name replaces it.
    QTest::newRow("feature") << "GetBiokeyFeature"
                             << "" << true << "GetBiokeyFeature_success!"
                             << "BiokeyImg1.jpg"
                             << "BiokeyFeatureBase64:";
    QTest::newRow("template") << "GetBiokeyTemplate"
                              << "" << true << "GetBiokeyTemplate_success!"
                              << "BiokeyImg2.jpg"
                              << "BiokeyTemplateBase64:";
    QTest::newRow("template named") << "GetBiokeyTemplate"
                                    << "abc" << true << "GetBiokeyTemplate_success!"
                                    << "abcImg2.jpg"
                                    << "BiokeyTemplateBase64:";
    QTest::newRow("feature named") << "GetBiokeyFeature"
                                   << "abc" << true << "GetBiokeyFeature_success!"
                                   << "abcImg1.jpg"
                                   << "BiokeyFeatureBase64:";
    QTest::newRow("no image") << "GetBiokeyFeature"
                              << "" << false << ""
                              << ""
                              << "";
}

void FingerprintTest::captureRepliesAndFiles()
{
    QFETCH(QString, action);
    QFETCH(QString, pendingName);
    QFETCH(bool, image);
    QFETCH(QString, tag);
    QFETCH(QString, file);
    QFETCH(QString, base64Tag);

    CameraRig rig(stillCameras());
    auto page = openCounter(rig);
    QVERIFY(page);
    if (!pendingName.isEmpty())
        QVERIFY(page->call("set_configValue", {"set_saveName:" + pendingName}));
    QVERIFY(act(*page, action));
    // Removes the initialisation reply and the prompt, so the finger's own two replies start at
    // index 0.
    page->clearSignals();
    if (!image) {
        rig.write(stillCameras(), fingerprintRig(1, false));
        // There is no reply to wait for in this case, so the trace shows when the service has
        // asked for the image and got none.
        QTRY_COMPARE_WITH_TIMEOUT(traceCount(rig, "QuorlGlobal_GetBiokeyImage() = null"), 1, 5000);
        QVERIFY(act(*page, "getVersion"));
        // The getVersion reply is the only one since the clear. Had the finger produced a reply as
        // well, the count would be higher than 1.
        QCOMPARE(replies(*page).size(), 1);
        QVERIFY(rig.stop());
        QCOMPARE(rig.traceErrors(), QStringList());
        return;
    }
    QVERIFY(layFinger(rig, *page, 1, 2));
    // The reply carries the path with the platform's own separators, so the expected path is
    // converted before it is compared.
    const QString path = QDir::toNativeSeparators(fingerFolder(rig) + QLatin1Char('/') + file);
    QCOMPARE(replies(*page).at(0), tag + path);
    QVERIFY(replies(*page).at(1).startsWith(base64Tag));
    const QImage finger = decodeImage(replies(*page).at(1).mid(base64Tag.size()));
    QCOMPARE(finger.size(), QSize(256, 360));
    QVERIFY(finger.allGray());
    QVERIFY(QFileInfo(path).size() > 0);

    // The name was used up: the next capture writes the default name.
    page->clearSignals();
    QVERIFY(act(*page, action));
    // This time the prompt was not cleared, so three replies are due: the prompt at 0, the tag
    // with the path at 1 and the base64 image at 2. The finger number goes from 1 to 2 so that
    // this is a new finger.
    QVERIFY(layFinger(rig, *page, 2, 3));
    // The last 8 characters are the fixed part of the name: "abcImg1.jpg" gives "Img1.jpg", and
    // with the default prefix "BiokeyImg1.jpg".
    QCOMPARE(replies(*page).at(1), tag + QDir::toNativeSeparators(fingerFolder(rig) + "/Biokey" + file.right(8)));
    // No finger data or image reaches the log.
    QVERIFY(!rig.service().logText().contains(replies(*page).at(2).mid(base64Tag.size(), 40)));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// An image that could not be written is not named; the page still gets the image.
void FingerprintTest::unwritableFolderIsNotNamed()
{
    CameraRig rig(stillCameras());
    // A plain file stands where the parent folder would have to be. No folder can be created below
    // a file, whatever rights the test runs with.
    const QString blocker = rig.photoFolder() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    auto page = openCounter(rig, blocker + QStringLiteral("/finger"));
    QVERIFY(page);
    QVERIFY(act(*page, "GetBiokeyFeature"));
    page->clearSignals();
    QVERIFY(layFinger(rig, *page, 1, 2));
    // The tag ends right at "!", with no path after it.
    QCOMPARE(replies(*page).at(0), QStringLiteral("GetBiokeyFeature_success!"));
    QVERIFY(replies(*page).at(1).size() > QStringLiteral("BiokeyFeatureBase64:").size() + 100);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void FingerprintTest::stopReplies_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QStringList>("expected");
    // The reply is not the action's name with "!" added: StopBiokeyFeature answers
    // "StopGetBiokeyFeature!".
    QTest::newRow("feature running") << "GetBiokeyFeature"
                                     << "StopBiokeyFeature" << QStringList{"StopGetBiokeyFeature!"};
    QTest::newRow("template running") << "GetBiokeyTemplate"
                                      << "StopBiokeyTemplate" << QStringList{"StopGetBiokeyTemplate!"};
    // A template capture is running, so stopping the feature capture has nothing to stop and gives
    // no reply.
    QTest::newRow("feature not running") << "GetBiokeyTemplate"
                                         << "StopBiokeyFeature" << QStringList();
    QTest::newRow("nothing initialised") << ""
                                         << "StopBiokeyTemplate" << QStringList();
}

void FingerprintTest::stopReplies()
{
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(QStringList, expected);
    CameraRig rig(stillCameras());
    auto page = openCounter(rig);
    QVERIFY(page);
    if (!start.isEmpty())
        QVERIFY(act(*page, start));
    page->clearSignals();
    QVERIFY(act(*page, stop));
    QCOMPARE(replies(*page), expected);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// One capture at a time: a template capture stops a running feature capture first, so the finger
// goes to the template.
void FingerprintTest::captureSwitchStopsTheOther()
{
    CameraRig rig(stillCameras());
    auto page = openCounter(rig);
    QVERIFY(page);
    QVERIFY(act(*page, "GetBiokeyFeature"));
    QVERIFY(act(*page, "GetBiokeyTemplate"));
    // Checked before any finger is laid, so the stop comes from the switch itself and not from a
    // finished capture.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_StopGetBiokeyFeature"}),
             QStringList{"QuorlGlobal_StopGetBiokeyFeature() = 1"});
    page->clearSignals();
    QVERIFY(layFinger(rig, *page, 1, 2));
    QVERIFY(replies(*page).at(0).startsWith("GetBiokeyTemplate_success!"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void FingerprintTest::releaseStopsARunningCapture_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("DeinitBiokey") << "DeinitBiokey" << QStringList{"DeinitBiokey!"};
    // closeSignal releases the reader just as DeinitBiokey does, but without telling the page.
    QTest::newRow("closeSignal") << "closeSignal" << QStringList();
}

void FingerprintTest::releaseStopsARunningCapture()
{
    QFETCH(QString, release);
    QFETCH(QStringList, expected);
    CameraRig rig(stillCameras());
    auto page = openCounter(rig);
    QVERIFY(page);
    QVERIFY(act(*page, "GetBiokeyTemplate"));
    page->clearSignals();
    QVERIFY(act(*page, release));
    QCOMPARE(replies(*page), expected);
    // The expected list has the capture stopped before the reader is released, and each of them
    // done once.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_StopGetBiokeyTemplate", "QuorlGlobal_DeinitBiokey"}),
             (QStringList{"QuorlGlobal_StopGetBiokeyTemplate() = 1", "QuorlGlobal_DeinitBiokey() = 1"}));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Verification of the last feature against the last template. A match writes both data files
// under one name; the pending name is used up by it. Without a feature or a template the action
// ends early, with no exit line in the log.
void FingerprintTest::verify_data()
{
    QTest::addColumn<bool>("feature");
    QTest::addColumn<bool>("templ");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("pendingName");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("exitLine");
    QTest::newRow("no feature") << false << true << 60 << ""
                                << "not find BiokeyFeature!" << QStringList() << true << false;
    QTest::newRow("no template") << true << false << 60 << ""
                                 << "not find BiokeyTemplate!" << QStringList() << true << false;
    // The rows with 0, -1 and 1 mark the limit: a score counts as a match from 1 upwards, while 0
    // and negative values fail.
    QTest::newRow("score 0") << true << true << 0 << ""
                             << "BiokeyVerify_failed" << QStringList() << true << true;
    QTest::newRow("score -1") << true << true << -1 << ""
                              << "BiokeyVerify_failed" << QStringList() << true << true;
    QTest::newRow("score 1") << true << true << 1 << ""
                             << "BiokeyVerify_success:1" << QStringList{"BiokeyFea.dat", "BiokeyTem.dat"} << true
                             << true;
    QTest::newRow("named") << true << true << 75 << "abc"
                           << "BiokeyVerify_success:75" << QStringList{"abcFea.dat", "abcTem.dat"} << true << true;
    // The reply names no file, so a folder that cannot be written changes nothing the page sees.
    QTest::newRow("folder not writable") << true << true << 75 << ""
                                         << "BiokeyVerify_success:75" << QStringList() << false << true;
}

void FingerprintTest::verify()
{
    QFETCH(bool, feature);
    QFETCH(bool, templ);
    QFETCH(int, score);
    QFETCH(QString, pendingName);
    QFETCH(QString, reply);
    QFETCH(QStringList, files);
    QFETCH(bool, writable);
    QFETCH(bool, exitLine);

    CameraRig rig(stillCameras());
    // Under /proc no folder can be created, even by root. The rig's own finger folder is not
    // created in this case either, so the later listing of .dat files comes back empty.
    auto page = openCounter(rig, writable ? QString() : QStringLiteral("/proc/finger"));
    QVERIFY(page);
    int finger = 0;
    // Takes only the captures the row asks for, feature first. With the feature left out, the
    // template capture is the first one and uses finger 1.
    for (const auto &[wanted, action] :
         {std::pair{feature, "GetBiokeyFeature"}, std::pair{templ, "GetBiokeyTemplate"}}) {
        if (!wanted)
            continue;
        page->clearSignals();
        QVERIFY(act(*page, action));
        rig.write(stillCameras(), fingerprintRig(++finger, true, score));
        // A capture gives three replies: prompt, tag and base64 image. The first one also
        // initialises the reader and so gives a fourth, whichever kind it is.
        QVERIFY(page->waitForSignal("sendPrintInfo", 3 + (finger == 1 ? 1 : 0)));
    }
    // Set after the captures, because a capture would use the name up for its image file and leave
    // none for the verification.
    if (!pendingName.isEmpty())
        QVERIFY(page->call("set_configValue", {"set_saveName:" + pendingName}));
    page->clearSignals();
    QVERIFY(act(*page, "BiokeyVerify"));
    QCOMPARE(replies(*page), QStringList{reply});
    const QString log = rig.service().logText();
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted("BiokeyVerify")).size(), 1);
    // The entry line is there in every row; the ":done" line is missing where the action ended
    // early for want of a feature or a template.
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted("BiokeyVerify:done")).size(), exitLine ? 1 : 0);
    // Sorting by name puts the Fea file before the Tem file, the order used in the rows.
    QCOMPARE(QDir(fingerFolder(rig)).entryList({"*.dat"}, QDir::Files, QDir::Name), files);
    for (const QString &file : files)
        QVERIFY(QFileInfo(fingerFolder(rig) + '/' + file).size() > 0);
    if (!pendingName.isEmpty()) {
        // Used up: the next match writes the default names.
        QVERIFY(act(*page, "BiokeyVerify"));
        // The exact listing above held only the "abc" files, so this file can only come from the
        // second match. No new finger was laid for it: the feature and the template outlast a
        // verification.
        QVERIFY(QFileInfo::exists(fingerFolder(rig) + "/BiokeyFea.dat"));
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(FingerprintTest)
#include "tst_fingerprint.moc"
