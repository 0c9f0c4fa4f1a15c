/*
 * Drives the camera service through the calls its page makes, then checks picture signals, text
 * replies, saved JPEGs, log lines and the trace of imaging calls. Each test run builds its own
 * CameraRig, opens a page on it, sends calls and stops the rig. A photo button puts a still in its
 * camera's slot and signals it to the page; a later save action writes that slot to disk.
 * Settings, filters and background removal are therefore sent before the still they are judged by
 * is taken.
 */
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

// Stills of both cameras: the photo buttons, saving under the file naming rule, the
// still settings, and the filters and background removal that change the next still.
class StillsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it supplies the rows for the slot of the same name without the suffix, and the
    // two names must stay in step.
    void photoButtonsTakeAndSaveStills_data();
    void photoButtonsTakeAndSaveStills();
    void stillThatCannotBeEncoded_data();
    void stillThatCannotBeEncoded();
    void nothingToTakeOrSave_data();
    void nothingToTakeOrSave();
    void pendingNameNamesOneFile();
    void stillSettings_data();
    void stillSettings();
    void filtersChangeTheNextStill_data();
    void filtersChangeTheNextStill();
    void filterThatCannotSwitchOn();
    void filterTogglesWithoutVideoAndAfterPageClose();
    void backgroundRemoval();
};

// Selects which picture check showsFilter applies; a new value needs a case there and a row in
// filtersChangeTheNextStill_data.
enum class Filter { Gray, Threshold, Reverse };
// Lets addColumn and QFETCH carry a Filter inside a QVariant. The macro has to stand at global
// scope, which is why the enum is outside the unnamed namespace below.
Q_DECLARE_METATYPE(Filter)

namespace {

// The horizontal and vertical resolution in a JPEG's JFIF header, in dots per inch.
QPair<int, int> jpegDpi(const QString &path)
{
    // A file that cannot be opened, is too short or has no JFIF header in inches gives {0, 0},
    // which fails against any real resolution expected by a caller.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(18);
    // JFIF data starts after the 2-byte start marker, the 2-byte segment marker and the 2-byte
    // length, so the name is at offset 6. The explicit length 5 keeps its closing zero byte in the
    // comparison. Offset 13 holds the unit, where 1 means dots per inch.
    const bool inches = head.size() == 18 && head.mid(6, 5) == QByteArray("JFIF\0", 5) && head.at(13) == 1;
    if (!inches)
        return {};
    // Both densities are 16-bit big-endian: the bytes 01 2C at offset 14 read as 1 * 256 + 44 =
    // 300.
    return {qFromBigEndian<quint16>(head.constData() + 14), qFromBigEndian<quint16>(head.constData() + 16)};
}

bool isGray(QRgb pixel)
{
    // Lossy JPEG coding shifts the channels a little, so a difference of up to 12 still counts as
    // gray: (100, 110, 105) passes, (100, 113, 105) does not.
    return qAbs(qRed(pixel) - qGreen(pixel)) <= 12 && qAbs(qGreen(pixel) - qBlue(pixel)) <= 12;
}

// Every sampled pixel black or white.
bool isBlackAndWhite(const QImage &still)
{
    // Steps of 7 look at 92 columns and 69 rows of a 640x480 still, 6348 pixels instead of 307200.
    // An image without pixels passes, as the loop never runs, so filtersChangeTheNextStill
    // compares the size first.
    for (int y = 0; y < still.height(); y += 7) {
        for (int x = 0; x < still.width(); x += 7) {
            const int value = qGray(still.pixel(x, y));
            // The margins up to 60 and from 195 allow for JPEG noise around hard edges; one
            // sampled pixel in between rejects the whole still.
            if (value > 60 && value < 195)
                return false;
        }
    }
    return true;
}

bool showsFilter(Filter filter, const QImage &still)
{
    // Gray and reverse are judged by the background colour alone; threshold needs the whole
    // picture, because a single black or white pixel would prove little.
    const QRgb background = backgroundPixel(still);
    switch (filter) {
    case Filter::Gray:
        return isGray(background) && !nearColour(background, blue);
    case Filter::Threshold:
        return isBlackAndWhite(still);
    case Filter::Reverse:
        // The inverse of the blue #3050c8, channel by channel: 255 - 48 = 207 (cf), 255 - 80 = 175
        // (af), 255 - 200 = 55 (37).
        return nearColour(background, QStringLiteral("#cfaf37"));
    }
    // Reached just for a value outside the enumerators. With no default label above, compilers can
    // warn when a new filter has no case.
    return false;
}

bool showsCamera(const QImage &still, const QString &colour)
{
    // The size check also rejects a null image, so a file that is missing or cannot be decoded
    // fails here too.
    return still.size() == QSize(640, 480) && nearColour(backgroundPixel(still), colour);
}

// The flags of the save of the file ending with `fileName`, and of the base64 text of
// the same image; -1 where a call is missing.
QPair<int, int> stillFlags(const CameraRig &rig, const QString &fileName)
{
    // Captures the image handle and the flags of a save that returned 1; a failed save does not
    // match. The file name is escaped so that the dot in "first.jpg" matches a dot and nothing
    // else.
    const QRegularExpression save(QStringLiteral("^QuorlImage_Save\\((image#\\d+), \"[^\"]*/%1\", (\\d+)\\) = 1$")
                                      .arg(QRegularExpression::escape(fileName)));
    for (const QString &call : traceCalls(rig, {"QuorlImage_Save"})) {
        const QRegularExpressionMatch match = save.match(call);
        if (!match.hasMatch())
            continue;
        // The handle ties the text sent to the page to the image that was saved. The comma after
        // it keeps image#1 from matching a call on image#12.
        const QString base64 = QStringLiteral("QuorlImage_GetBase64(%1, 2, ").arg(match.captured(1));
        const QStringList encoded = traceCalls(rig, {"QuorlImage_GetBase64"}).filter(base64);
        // An image encoded more than once also gives -1, as it would be unclear which call's flags
        // to report.
        if (encoded.size() != 1)
            return {match.captured(2).toInt(), -1};
        // What follows the prefix starts with the flags: "QuorlImage_GetBase64(image#5, 2, 512) =
        // ..." leaves "512) = ...", and the part before the bracket gives 512.
        return {match.captured(2).toInt(), encoded.first().mid(base64.size()).section(')', 0, 0).toInt()};
    }
    return {-1, -1};
}

}  // namespace

void StillsTest::photoButtonsTakeAndSaveStills_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("photoSignal");
    QTest::addColumn<QString>("otherPhotoSignal");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("colour");
    // The two rows mirror each other, so a mix-up of the sides shows as a signal on the wrong side
    // or as the other camera's background colour. stillThatCannotBeEncoded runs on the same rows.
    QTest::newRow("primary") << "primaryDev_"
                             << "send_priPhotoData"
                             << "send_subPhotoData"
                             << "savePhotoPriDev" << blue;
    QTest::newRow("secondary") << "subDev_"
                               << "send_subPhotoData"
                               << "send_priPhotoData"
                               << "savePhotoSubDev" << green;
}

void StillsTest::photoButtonsTakeAndSaveStills()
{
    QFETCH(QString, button);
    QFETCH(QString, photoSignal);
    QFETCH(QString, otherPhotoSignal);
    QFETCH(QString, save);
    QFETCH(QString, colour);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);

    QVERIFY(page->call("photoBtnClicked", {button}));
    // The picture travels in its own signal, so a photo button must leave the reply list empty.
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount(photoSignal), 1);
    QCOMPARE(page->signalCount(otherPhotoSignal), 0);
    QVERIFY(showsCamera(decodeImage(page->signalTexts(photoSignal).first()), colour));

    QVERIFY(page->call("get_actionType", {save}));
    QCOMPARE(replies(*page).size(), 1);
    const QString path = savedPath(replies(*page).first());
    QCOMPARE(QFileInfo(path).absolutePath(), rig.photoFolder());
    // With no name set, the file is named after the time: 8 digits of date, then 9 of hours,
    // minutes, seconds and milliseconds, so 140709123 stands for 14:07:09.123.
    const QRegularExpressionMatch stamp =
        QRegularExpression(QStringLiteral("^(\\d{8}-\\d{9})\\.jpg$")).match(QFileInfo(path).fileName());
    QVERIFY2(stamp.hasMatch(), qPrintable(path));
    const QDateTime taken = QDateTime::fromString(stamp.captured(1), QStringLiteral("yyyyMMdd-hhmmsszzz"));
    // The stamp is read as local time, like currentDateTime. The minute of tolerance covers the
    // time between the save and this line.
    QVERIFY(qAbs(taken.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(showsCamera(QImage(path, "JPG"), colour));

    // The still stays in its slot: a second save writes a second file.
    QVERIFY(page->call("set_configValue", {"set_saveName:again"}));
    QVERIFY(page->call("get_actionType", {save}));
    // The last reply is taken because setting the name is itself answered by a reply.
    QCOMPARE(replies(*page).last(), QStringLiteral("savePhoto_success:") + rig.photoFolder() + "/again.jpg");
    QVERIFY(showsCamera(QImage(rig.photoFolder() + "/again.jpg", "JPG"), colour));
    QVERIFY(QFileInfo::exists(path));
    // Saving twice must not send the picture to the page again.
    QCOMPARE(page->signalCount(photoSignal), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void StillsTest::stillThatCannotBeEncoded_data()
{
    photoButtonsTakeAndSaveStills_data();
}

// The page still hears of the button, with an empty text; the still is kept and saves.
void StillsTest::stillThatCannotBeEncoded()
{
    QFETCH(QString, button);
    QFETCH(QString, photoSignal);
    QFETCH(QString, otherPhotoSignal);
    QFETCH(QString, save);
    QFETCH(QString, colour);

    // Makes the call that turns an image into base64 text fail, while taking and saving go on as
    // usual.
    CameraRig rig(stillCameras(), {{"fail", QJsonObject{{"QuorlImage_GetBase64", true}}}});
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("photoBtnClicked", {button}));
    // Comparing the whole list checks two things at once: one signal was sent, and its text is
    // empty.
    QCOMPARE(page->signalTexts(photoSignal), QStringList{QString()});
    QCOMPARE(page->signalCount(otherPhotoSignal), 0);
    QCOMPARE(replies(*page), QStringList());

    QVERIFY(page->call("get_actionType", {save}));
    QCOMPARE(replies(*page).size(), 1);
    QVERIFY(showsCamera(QImage(savedPath(replies(*page).first()), "JPG"), colour));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void StillsTest::nothingToTakeOrSave_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("logMethod");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("exitLine");

    // The first argument is the mode the page is loaded with: "two" starts both cameras, "one"
    // just the primary. These two rows have running videos but no still in the slot.
    QTest::newRow("primary save before any still") << "two"
                                                   << "get_actionType"
                                                   << "getActionType"
                                                   << "savePhotoPriDev" << false;
    QTest::newRow("secondary save before any still") << "two"
                                                     << "get_actionType"
                                                     << "getActionType"
                                                     << "savePhotoSubDev" << false;
    QTest::newRow("primary button without a video") << ""
                                                    << "photoBtnClicked"
                                                    << "onHtmlPhotoBtnClicked"
                                                    << "primaryDev_" << false;
    QTest::newRow("secondary button without a video") << "one"
                                                      << "photoBtnClicked"
                                                      << "onHtmlPhotoBtnClicked"
                                                      << "subDev_" << false;
    // Without its closing underscore the argument names neither side. This is the one row that
    // expects a ":done" line in the log.
    QTest::newRow("button of no side") << "two"
                                       << "photoBtnClicked"
                                       << "onHtmlPhotoBtnClicked"
                                       << "primaryDev" << true;
}

void StillsTest::nothingToTakeOrSave()
{
    QFETCH(QString, mode);
    QFETCH(QString, method);
    QFETCH(QString, logMethod);
    QFETCH(QString, argument);
    QFETCH(bool, exitLine);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    // Marks the current end of the trace, so that the search below covers just what the tested
    // call adds.
    const int traceBefore = rig.traceLines().size();

    QVERIFY(page->call(method, {argument}));
    // A save with an empty slot is silent; it does not answer "savePhoto_fail!", which
    // pendingNameNamesOneFile gets when a still exists but cannot be written.
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount("send_priPhotoData") + page->signalCount("send_subPhotoData"), 0);
    QVERIFY(traceCalls(rig, {"QuorlImage_Save", "QuorlImage_SetXDPI"}, traceBefore).isEmpty());
    QVERIFY(QDir(rig.photoFolder()).isEmpty());
    const QString log = rig.service().logText();
    QCOMPARE(engineLines(log, logMethod, quoted(argument)).size(), 1);
    QCOMPARE(engineLines(log, logMethod, quoted(argument + ":done")).size(), exitLine ? 1 : 0);
    QVERIFY(rig.stop());
}

// In the default folder, which nothing creates: the name the page sets names the next
// saved file, whether that save works or not, and only that file.
void StillsTest::pendingNameNamesOneFile()
{
    CameraRig rig(stillCameras());
    rig.service().setIniValue("https/savePath", "");
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QString folder = rig.service().homeDir() + "/scanPhoto";
    // Fills both slots first, so that the failed save below is due to the folder and not to a
    // missing still.
    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    QVERIFY(!takeStill(*page, "subDev_").isNull());

    QVERIFY(page->call("set_configValue", {"set_saveName:lost"}));
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    // The folder does not exist yet, so the save fails, and the name "lost" is used up by the
    // attempt.
    QCOMPARE(replies(*page), QStringList({"set_saveName:lost", "savePhoto_fail!"}));

    QVERIFY(QDir().mkpath(folder));
    // Also empties the replies, so the indexes into `got` below count from here.
    page->clearSignals();
    // Had "lost" survived the failure, this save would use it; instead the file must get a time
    // stamp.
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QVERIFY(page->call("set_configValue", {"set_saveName:abc"}));
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QVERIFY(page->call("set_configValue", {"set_saveName:def"}));
    QVERIFY(page->call("get_actionType", {"savePhotoSubDev"}));
    QVERIFY(page->call("get_actionType", {"savePhotoSubDev"}));

    // Five saves and two name settings give seven replies: 0 stamped, 1 name set, 2 abc, 3
    // stamped, 4 name set, 5 def, 6 stamped. The name belongs to no side: abc goes to a primary
    // still and def to a secondary one.
    const QStringList got = replies(*page);
    QCOMPARE(got.size(), 7);
    const QRegularExpression stamped(
        QStringLiteral("^savePhoto_success:%1/\\d{8}-\\d{9}\\.jpg$").arg(QRegularExpression::escape(folder)));
    QVERIFY2(stamped.match(got.at(0)).hasMatch(), qPrintable(got.at(0)));
    QCOMPARE(got.at(2), "savePhoto_success:" + folder + "/abc.jpg");
    QVERIFY2(stamped.match(got.at(3)).hasMatch(), qPrintable(got.at(3)));
    QCOMPARE(got.at(5), "savePhoto_success:" + folder + "/def.jpg");
    QVERIFY2(stamped.match(got.at(6)).hasMatch(), qPrintable(got.at(6)));
    QVERIFY(showsCamera(QImage(folder + "/abc.jpg", "JPG"), blue));
    QVERIFY(showsCamera(QImage(folder + "/def.jpg", "JPG"), green));
    QVERIFY(!QFileInfo::exists(folder + "/lost.jpg"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void StillsTest::stillSettings_data()
{
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("laterQuality");
    QTest::addColumn<int>("expectedDpi");
    QTest::addColumn<int>("firstFlags");
    QTest::addColumn<int>("laterFlags");

    // The last three columns are the expected resolution, where 0 means none is set, and the flags
    // of the first and the later still. Without a quality the flags are 512; quality 3 gives 1024,
    // 10 gives 128, 1 gives 256 and 4 gives 2048. The unknown 7 leaves the 1024 of the first call
    // in place.
    QTest::newRow("resolution") << "300"
                                << ""
                                << "" << 300 << 512 << 512;
    QTest::newRow("quality holds for later stills") << ""
                                                    << "3"
                                                    << "" << 0 << 1024 << 1024;
    QTest::newRow("unknown quality keeps the last flags") << ""
                                                          << "3"
                                                          << "7" << 0 << 1024 << 1024;
    QTest::newRow("lowest, then lower quality") << ""
                                                << "10"
                                                << "1" << 0 << 128 << 256;
    QTest::newRow("resolution and best quality") << "200"
                                                 << "4"
                                                 << "" << 200 << 2048 << 2048;
    QTest::newRow("resolution that is no number") << "abc"
                                                  << ""
                                                  << "" << 0 << 512 << 512;
}

void StillsTest::stillSettings()
{
    QFETCH(QString, dpi);
    QFETCH(QString, quality);
    QFETCH(QString, laterQuality);
    QFETCH(int, expectedDpi);
    QFETCH(int, firstFlags);
    QFETCH(int, laterFlags);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"setImageProperty", dpi, quality, ""}));
    QCOMPARE(replies(*page), QStringList());
    // Sets the name, takes a still and saves it, stopping at the first step that fails. It returns
    // a bool because QVERIFY would leave just the lambda, not the test.
    const auto takeAndSave = [&](const QString &name) {
        return page->call("set_configValue", {"set_saveName:" + name}) && !takeStill(*page, "primaryDev_").isNull()
               && page->call("get_actionType", {"savePhotoPriDev"});
    };
    QVERIFY(takeAndSave("first"));
    // Passes no resolution this time, yet later.jpg must still carry the one from the first call.
    QVERIFY(page->call("get_functionTypes", {"setImageProperty", "", laterQuality, ""}));
    QVERIFY(takeAndSave("later"));

    // The file and the text sent to the page must be made with the same flags, hence the same
    // number twice.
    QCOMPARE(stillFlags(rig, "first.jpg"), qMakePair(firstFlags, firstFlags));
    QCOMPARE(stillFlags(rig, "later.jpg"), qMakePair(laterFlags, laterFlags));
    for (const char *name : {"first.jpg", "later.jpg"}) {
        const QString path = rig.photoFolder() + "/" + QLatin1String(name);
        QVERIFY(showsCamera(QImage(path, "JPG"), blue));
        if (expectedDpi > 0)
            QCOMPARE(jpegDpi(path), qMakePair(expectedDpi, expectedDpi));
    }
    const int dpiCalls = traceCalls(rig, {"QuorlImage_SetXDPI", "QuorlImage_SetYDPI"}).size();
    // One horizontal and one vertical call for each of the two stills makes 4; a resolution that
    // is no number must cause none.
    QCOMPARE(dpiCalls, expectedDpi > 0 ? 4 : 0);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void StillsTest::filtersChangeTheNextStill_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("enableCall");
    QTest::addColumn<QString>("disableCall");
    // The calls are written as withoutHandleNumbers leaves them, with "video#" for any handle, and
    // end with the result 1 for success.
    QTest::newRow("gray") << "setgray" << Filter::Gray << "QuorlVideo_EnableGray(video#) = 1"
                          << "QuorlVideo_DisableGray(video#) = 1";
    QTest::newRow("adaptive threshold") << "setthreshold" << Filter::Threshold
                                        << "QuorlVideo_EnableAdaptiveThreshold(video#, 50) = 1"
                                        << "QuorlVideo_DisableAdaptiveThreshold(video#) = 1";
    QTest::newRow("reverse") << "setreverse" << Filter::Reverse << "QuorlVideo_EnableReverse(video#) = 1"
                             << "QuorlVideo_DisableReverse(video#) = 1";
}

// The filters act on the primary video: the secondary camera's stills stay as they are.
void StillsTest::filtersChangeTheNextStill()
{
    QFETCH(QString, action);
    QFETCH(Filter, filter);
    QFETCH(QString, enableCall);
    QFETCH(QString, disableCall);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(showsCamera(takeStill(*page, "primaryDev_"), blue));

    // The action is a toggle: calls 0 and 2 switch the filter on, call 1 switches it off. The
    // third shows that it can come back after being off.
    for (int call = 0; call < 3; ++call) {
        page->clearSignals();
        QVERIFY(page->call("get_actionType", {action}));
        const bool on = call % 2 == 0;
        // Switching on is answered, switching off is silent.
        QCOMPARE(replies(*page), on ? QStringList{action + "_success"} : QStringList());
        const QImage still = takeStill(*page, "primaryDev_");
        QCOMPARE(still.size(), QSize(640, 480));
        QCOMPARE(showsFilter(filter, still), on);
        if (!on)
            QVERIFY(nearColour(backgroundPixel(still), blue));
        QVERIFY(showsCamera(takeStill(*page, "subDev_"), green));
    }
    // The part before the bracket is the bare function name to search for. The list must then hold
    // on, off, on in that order, with no further switch made by taking stills.
    const QStringList switches =
        withoutHandleNumbers(traceCalls(rig, {enableCall.section('(', 0, 0), disableCall.section('(', 0, 0)}));
    QCOMPARE(switches, QStringList({enableCall, disableCall, enableCall}));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A switch-on that fails counts as a call all the same: the next one switches off.
void StillsTest::filterThatCannotSwitchOn()
{
    CameraRig rig(stillCameras(), {{"fail", QJsonObject{{"QuorlVideo_EnableAdaptiveThreshold", true}}}});
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    for (int call = 0; call < 3; ++call)
        QVERIFY(page->call("get_actionType", {"setthreshold"}));
    // Three calls give two replies: the first and third try to switch on and fail, while the
    // second switches off and says nothing.
    QCOMPARE(replies(*page), QStringList({"setthreshold_fail", "setthreshold_fail"}));
    QCOMPARE(withoutHandleNumbers(
                 traceCalls(rig, {"QuorlVideo_EnableAdaptiveThreshold", "QuorlVideo_DisableAdaptiveThreshold"})),
             QStringList({"QuorlVideo_EnableAdaptiveThreshold(video#, 50) = 0",
                          "QuorlVideo_DisableAdaptiveThreshold(video#) = 1",
                          "QuorlVideo_EnableAdaptiveThreshold(video#, 50) = 0"}));
    // The last attempt failed as well, so the still must keep its colours. A missing still would
    // count as black and white and fail here too.
    QVERIFY(!isBlackAndWhite(takeStill(*page, "primaryDev_")));
    QVERIFY(rig.stop());
}

// A call without a video still flips the toggle; the page close starts every toggle afresh.
void StillsTest::filterTogglesWithoutVideoAndAfterPageClose()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    // No video runs yet, so no imaging call is made, but the toggle now stands at on.
    QVERIFY(page->call("get_actionType", {"setgray"}));
    QVERIFY(page->call("html_loaded", {"two"}));
    page->clearSignals();
    // With the video running, this second call therefore switches off a filter that was never on,
    // without a reply.
    QVERIFY(page->call("get_actionType", {"setgray"}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(page->call("get_actionType", {"setgray"}));
    QCOMPARE(replies(*page), QStringList{"setgray_success"});
    QVERIFY(showsFilter(Filter::Gray, takeStill(*page, "primaryDev_")));

    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    // Without the reset by closeSignal this would be a switch-off with no reply; the second
    // "setgray_success" shows that the toggle started over. The video keeps running after
    // closeSignal.
    QVERIFY(page->call("get_actionType", {"setgray"}));
    QCOMPARE(replies(*page), QStringList({"setgray_success", "setgray_success"}));
    QCOMPARE(withoutHandleNumbers(traceCalls(rig, {"QuorlVideo_EnableGray", "QuorlVideo_DisableGray"})),
             QStringList({"QuorlVideo_DisableGray(video#) = 1", "QuorlVideo_EnableGray(video#) = 1",
                          "QuorlVideo_EnableGray(video#) = 1"}));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Background removal whitens the background of primary stills only, until switched
// off or the page closes.
void StillsTest::backgroundRemoval()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    // Unlike the filter toggles, a request made before there is a video leaves no mark: the first
    // still below keeps its blue background.
    QVERIFY(page->call("get_actionType", {"delbkcolor"}));
    QVERIFY(page->call("html_loaded", {"two"}));
    page->clearSignals();
    QVERIFY(showsCamera(takeStill(*page, "primaryDev_"), blue));

    QVERIFY(page->call("get_actionType", {"delbkcolor"}));
    QCOMPARE(replies(*page), QStringList{"delbkcolor_success"});
    QImage still = takeStill(*page, "primaryDev_");
    QVERIFY(nearColour(backgroundPixel(still), "#ffffff"));
    // The file must be white as well, which shows that the removal changed the still in the slot
    // and not just the copy sent to the page.
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QVERIFY(nearColour(backgroundPixel(QImage(savedPath(replies(*page).last()), "JPG")), "#ffffff"));
    QVERIFY(showsCamera(takeStill(*page, "subDev_"), green));

    page->clearSignals();
    // Switching off has an action of its own here, and it is silent like a filter's switch-off.
    QVERIFY(page->call("get_actionType", {"delbkcolorOff"}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(showsCamera(takeStill(*page, "primaryDev_"), blue));

    // Switched on again and then closed without taking a still, so that the next still shows
    // whether the close switched it off.
    QVERIFY(page->call("get_actionType", {"delbkcolor"}));
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QVERIFY(showsCamera(takeStill(*page, "primaryDev_"), blue));
    // One primary still was taken while removal was on. The other stills, and the save, must not
    // run it again.
    QCOMPARE(traceCalls(rig, {"QuorlImage_DelImageBackColor"}).size(), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Provides a main with a QCoreApplication, so the tests run without a display; QImage needs no GUI
// application. The moc include below is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(StillsTest)
#include "tst_stills.moc"
