/*
 * Drives the date and text overlay commands as a page would and checks their effect in two ways.
 * Where the picture matters, a still is taken and its red pixels are counted; where exact
 * coordinates, text or font matter, the traced library calls are compared as strings. Each test
 * builds its own rig, loads a page, sends its commands through get_functionTypes and stops the rig
 * before it looks at the trace's errors. Trace checks note the trace's length first, so that calls
 * made while the page was loading don't count.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QRegularExpression>
#include <QTest>

// Date and text overlays switched on the cameras' video, text drawn into stills, and
// the font size, through the running service on the stand-in library.
class OverlaysTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name plus "_data" and runs it once for each
    // row, so the two names must change together.
    void switchesShowInTheNextStill_data();
    void switchesShowInTheNextStill();
    void dateStampTicks();
    void namedPositions_data();
    void namedPositions();
    void unknownPositionStillSwitches();
    void fontSize_data();
    void fontSize();
    void watermarkText_data();
    void watermarkText();
    void textStills_data();
    void textStills();
};

namespace {

// Sent to the service as a decimal string, "14688288". Its channels are 224, 32 and 32, well
// inside the limits overlayPixels() tests for; another colour here needs other limits there.
const int redValue = 0xe02020;
const QString red = QStringLiteral("#e02020");

// Pixels of the overlay's colour in the area: text leaves many, a plain frame none.
int overlayPixels(const QImage &still, const QRect &area)
{
    int count = 0;
    // QImage::pixel() needs coordinates inside the image, so the area is clipped first. An area
    // outside the still, or a null still, leaves an empty rectangle whose bottom lies above its
    // top: the loops don't run and the count is 0.
    const QRect inside = area & still.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = still.pixel(x, y);
            // The limits are loose so that edge pixels blended with the frame still count: 200,
            // 80, 80 does, 160, 90, 90 does not.
            count += qRed(pixel) > 170 && qGreen(pixel) < 100 && qBlue(pixel) < 100 ? 1 : 0;
        }
    }
    return count;
}

// Exactly 40 pixels still means no overlay, so a few stray reddish pixels don't pass for text.
bool showsOverlay(const QImage &still, const QRect &area)
{
    return overlayPixels(still, area) > 40;
}

// The arguments of each traced call of the function from line `from` on, handles
// left out: "10, 10, 14737952, 0".
QStringList callArguments(const CameraRig &rig, const QString &function, int from)
{
    // Each line is cut in three steps: what follows the first "(", of that what precedes the first
    // ")", and of that the fields from the third on. "F(a, b, 10, 10, 255, 0) = 1" becomes "10,
    // 10, 255, 0". An argument that itself holds a parenthesis or ", " would shift the cut.
    QStringList arguments;
    for (const QString &call : traceCalls(rig, {function}, from))
        arguments << call.section('(', 1).section(')', 0, 0).section(", ", 2);
    return arguments;
}

// A 1920 x 1080 primary and a 1280 x 960 secondary camera.
QJsonArray largeCameras()
{
    // The coordinates expected in namedPositions_data() and the 1080 in fontSize() rest on these
    // two sizes.
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{1920, 1080}})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{1280, 960}}))};
}

}  // namespace

void OverlaysTest::switchesShowInTheNextStill_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QRect>("area");

    // Starts at the very point the commands name, "300*380", and reaches right and down from
    // there, where the text is expected.
    const QRect pointArea(300, 380, 340, 90);
    const QRect bottomRow(10, 380, 620, 95);
    QTest::newRow("primary date") << QStringList{"enablePriDate", "300*380", QString::number(redValue), ""}
                                  << QStringList{"primaryDev_"} << pointArea;
    QTest::newRow("secondary date") << QStringList{"enableSubDate", "300*380", QString::number(redValue), ""}
                                    << QStringList{"subDev_"} << pointArea;
    QTest::newRow("primary word") << QStringList{"enablePriWord", "300*380", QString::number(redValue), "AB"}
                                  << QStringList{"primaryDev_"} << pointArea;
    // The empty last argument makes the service draw its default text, so this row needs no text
    // of its own.
    QTest::newRow("secondary word") << QStringList{"enableSubWord", "300*380", QString::number(redValue), ""}
                                    << QStringList{"subDev_"} << pointArea;
    QTest::newRow("both dates") << QStringList{"enableDate", "bottom1", QString::number(redValue), ""}
                                << QStringList{"primaryDev_", "subDev_"} << bottomRow;
    QTest::newRow("both words") << QStringList{"enableWord", "bottom1", QString::number(redValue), "AB"}
                                << QStringList{"primaryDev_", "subDev_"} << bottomRow;
}

// On, off, on: the overlay is in the next still of each camera it was switched on.
void OverlaysTest::switchesShowInTheNextStill()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, buttons);
    QFETCH(QRect, area);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    // Without this check, red already in the camera's frame would pass for an overlay in the first
    // round.
    for (const QString &button : buttons)
        QVERIFY(!showsOverlay(takeStill(*page, button), area));
    // The same command is sent three times with the same arguments: it toggles, so the second call
    // must remove what the first one drew.
    for (const bool on : {true, false, true}) {
        QVERIFY(page->call("get_functionTypes", command));
        for (const QString &button : buttons)
            QCOMPARE(showsOverlay(takeStill(*page, button), area), on);
    }
    // Switching an overlay is silent: the page hears no reply, neither for on nor for off.
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The stamp is made at each frame: a later still shows another time.
void OverlaysTest::dateStampTicks()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"enablePriDate", "10*380", QString::number(redValue), ""}));
    const QRect stamp(10, 380, 630, 90);
    // The cut-out has its own origin at 0, 0, which is why the next check uses first.rect() and
    // not stamp.
    const QImage first = takeStill(*page, "primaryDev_").copy(stamp);
    QVERIFY(showsOverlay(first, first.rect()));
    // The expression is evaluated anew at each try, so each try takes a fresh still until one
    // differs or 5 seconds are over.
    QTRY_VERIFY_WITH_TIMEOUT(takeStill(*page, "primaryDev_").copy(stamp) != first, 5000);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void OverlaysTest::namedPositions_data()
{
    // The secondary's middle and right columns, 340 and 680, are not thirds of its width as the
    // primary's are (1920 / 3 = 640), so they can't be worked out from the primary's. The bottom
    // rows are 1080 - 80 = 1000 and 960 - 90 = 870.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QPoint>("primary");
    QTest::addColumn<QPoint>("secondary");
    QTest::newRow("top1") << "enableDate"
                          << "top1" << QPoint(10, 10) << QPoint(10, 10);
    QTest::newRow("top2") << "enableWord"
                          << "top2" << QPoint(640, 10) << QPoint(340, 10);
    QTest::newRow("top3") << "enableDate"
                          << "top3" << QPoint(1280, 10) << QPoint(680, 10);
    QTest::newRow("bottom1") << "enableWord"
                             << "bottom1" << QPoint(10, 1000) << QPoint(10, 870);
    QTest::newRow("bottom2") << "enableDate"
                             << "bottom2" << QPoint(640, 1000) << QPoint(340, 870);
    QTest::newRow("bottom3") << "enableWord"
                             << "bottom3" << QPoint(1280, 1000) << QPoint(680, 870);
}

// Both cameras, primary first; the font is made for each and released at once.
void OverlaysTest::namedPositions()
{
    QFETCH(QString, command);
    QFETCH(QString, position);
    QFETCH(QPoint, primary);
    QFETCH(QPoint, secondary);

    CameraRig rig(largeCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const int from = rig.traceLines().size();
    QVERIFY(page->call("get_functionTypes", {command, position, "255", ""}));
    const QString enable =
        command == QLatin1String("enableDate") ? "QuorlVideo_EnableDate" : "QuorlVideo_EnableAddText";
    // The trace gives only the byte length of a text; 12 is that of the default, used because the
    // command's text is empty. The date call has no text argument at all.
    const QString text = command == QLatin1String("enableDate") ? "" : "<text 12 bytes>, ";
    // For "top2" with enableWord the primary's becomes "640, 10, <text 12 bytes>, 255, 0".
    const auto shape = [&](QPoint at) {
        return QStringLiteral("%1, %2, ").arg(at.x()).arg(at.y()) + text + QStringLiteral("255, 0");
    };
    QCOMPARE(callArguments(rig, enable, from), QStringList({shape(primary), shape(secondary)}));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_CreateTypeface"}, from).size(), 2);
    QCOMPARE(traceCalls(rig, {"QuorlFont_Release"}, from).size(), 2);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A name that is none of the six enables nothing, yet the next call runs the switch-off.
void OverlaysTest::unknownPositionStillSwitches()
{
    CameraRig rig(largeCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const int from = rig.traceLines().size();
    QVERIFY(page->call("get_functionTypes", {"enableDate", "middle", "255", ""}));
    QCOMPARE(traceCalls(rig, {"QuorlVideo_EnableDate"}, from), QStringList());
    QVERIFY(page->call("get_functionTypes", {"enableDate", "top1", "255", ""}));
    // `from` still marks the point before the first command, so this covers both calls: neither
    // has enabled a date.
    QCOMPARE(traceCalls(rig, {"QuorlVideo_EnableDate"}, from), QStringList());
    QCOMPARE(traceCalls(rig, {"QuorlVideo_DisableDate"}, from).size(), 2);
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void OverlaysTest::fontSize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "30" << 30;
    QTest::newRow("blanks around a number") << " 45 " << 45;
    // 60 is the size in force when none was set, so these rows show that a rejected value leaves
    // it alone.
    QTest::newRow("empty keeps") << "" << 60;
    QTest::newRow("no number keeps") << "big" << 60;
    QTest::newRow("zero keeps") << "0" << 60;
    QTest::newRow("negative keeps") << "-12" << 60;
}

// The size of every later font, and the primary bottom row lifted by it.
void OverlaysTest::fontSize()
{
    QFETCH(QString, size);
    QFETCH(int, expected);

    CameraRig rig(largeCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"setFontProperty", size, "", ""}));
    const int from = rig.traceLines().size();
    QVERIFY(page->call("get_functionTypes", {"enableWord", "bottom1", "255", ""}));
    const QStringList fonts = traceCalls(rig, {"QuorlGlobal_CreateTypeface"}, from);
    QCOMPARE(fonts.size(), 2);
    // arg() fills both %1 with the size. Only the start is compared, as the traced line goes on
    // after the arguments.
    QVERIFY2(fonts.first().startsWith(
                 QStringLiteral("QuorlGlobal_CreateTypeface(%1, %1, 0, 0, 2, 0, 0, 0, \"微软雅黑\")").arg(expected)),
             qPrintable(fonts.first()));
    // The primary's y is the height less the size less 20: 1030 for size 30, 1015 for 45, and 1000
    // for 60, the same as "bottom1" in namedPositions_data().
    QCOMPARE(callArguments(rig, "QuorlVideo_EnableAddText", from).first(),
             QStringLiteral("10, %1, <text 12 bytes>, 255, 0").arg(1080 - expected - 20));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void OverlaysTest::watermarkText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << ""
                             << "<text 12 bytes>";
    QTest::newRow("page's text") << "AB"
                                 << "<text 2 bytes>";
}

// A point without "*" gives x and y alike.
void OverlaysTest::watermarkText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const int from = rig.traceLines().size();
    QVERIFY(page->call("get_functionTypes", {"enablePriWord", "100", "255", text}));
    // The list has one entry, so the test also fails if the secondary camera gets a text.
    QCOMPARE(callArguments(rig, "QuorlVideo_EnableAddText", from), QStringList{"100, 100, " + shown + ", 255, 0"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void OverlaysTest::textStills_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("photoSignal");
    // The two "HasText" columns count only where the matching "Saved" column is true; an empty
    // photoSignal means that no photo signal may come.
    QTest::addColumn<bool>("priSaved");
    QTest::addColumn<bool>("priHasText");
    QTest::addColumn<bool>("subSaved");
    QTest::addColumn<bool>("subHasText");
    QTest::newRow("primary, both cameras") << "setTextPhotoPriDev"
                                           << "two"
                                           << "send_priPhotoData" << true << true << true << false;
    // The primary still taken earlier is gone after this request, while the secondary's slot is
    // filled, without text.
    QTest::newRow("primary, secondary camera only") << "setTextPhotoPriDev"
                                                    << "sub"
                                                    << "" << false << false << true << false;
    QTest::newRow("secondary leaves the primary still") << "setTextPhotoSubDev"
                                                        << "two"
                                                        << "send_subPhotoData" << true << false << true << true;
}

// Which slots a text still fills, seen through the save actions afterwards. Before
// the request the page holds a primary still of its own.
void OverlaysTest::textStills()
{
    QFETCH(QString, command);
    QFETCH(QString, mode);
    QFETCH(QString, photoSignal);
    QFETCH(bool, priSaved);
    QFETCH(bool, priHasText);
    QFETCH(bool, subSaved);
    QFETCH(bool, subHasText);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    // The primary is closed only now, since the still above needs it running.
    if (mode == QLatin1String("sub"))
        QVERIFY(page->call("get_actionType", {"closePriVideo"}));
    page->clearSignals();

    const QRect area(300, 380, 340, 90);
    QVERIFY(page->call("get_functionTypes", {command, "300*380", QString::number(redValue), ""}));
    // Both signals are added up, so a photo sent for the other camera as well makes the count 2
    // and fails.
    const int sent = page->signalCount("send_priPhotoData") + page->signalCount("send_subPhotoData");
    QCOMPARE(sent, photoSignal.isEmpty() ? 0 : 1);
    if (!photoSignal.isEmpty())
        QVERIFY(showsOverlay(decodeImage(page->signalTexts(photoSignal).first()), area));

    // Gives a null image if the call fails, if there isn't exactly one reply, or if the reply
    // names no loadable file. The path is all that follows the first colon, so later colons stay
    // in it; "savePhoto_fail!" has none and gives an empty path, hence a null image.
    const auto saved = [&](const QString &action) {
        page->clearSignals();
        if (!page->call("get_actionType", {action}) || replies(*page).size() != 1)
            return QImage();
        return QImage(replies(*page).first().section(':', 1));
    };
    const QImage priStill = saved("savePhotoPriDev");
    QCOMPARE(!priStill.isNull(), priSaved);
    if (priSaved)
        QCOMPARE(showsOverlay(priStill, area), priHasText);
    const QImage subStill = saved("savePhotoSubDev");
    QCOMPARE(!subStill.isNull(), subSaved);
    if (subSaved)
        QCOMPARE(showsOverlay(subStill, area), subHasText);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_MAIN(OverlaysTest)
#include "tst_overlays.moc"
