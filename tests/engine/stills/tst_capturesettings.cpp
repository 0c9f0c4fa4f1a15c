/*
 * Checks the settings requests of a page by the library calls they cause. callsOf() notes the
 * length of the trace, makes the request and returns the calls added since, with the two views
 * named and other handles stripped of their numbers, so that a row can state them as plain text.
 * The scan-area rows share one CameraRig and the camera-control rows another, each created by the
 * first row that runs and stopped in cleanupTestCase(); the other tests start a service of their
 * own. A null page mode gives a page without an open video.
 */
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QRegularExpression>
#include <QTest>

// How the primary video looks and what the cameras do: deskew, rotation, the
// scan-area rectangle in the views, and camera properties.
class CaptureSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void deskewOnTheOpenVideo();
    void deskewRequestedBeforeTheVideo_data();
    void deskewRequestedBeforeTheVideo();
    void rotationTurnsTheNextStill_data();
    void rotationTurnsTheNextStill();
    void requestsWithoutTheirCamera_data();
    void requestsWithoutTheirCamera();
    void scanArea_data();
    void scanArea();
    void scanAreaOfASecondaryTypeCameraInThePrimarySlot();
    void cameraControls_data();
    void cameraControls();

private:
    // Services that several rows share: their requests touch nothing the next row reads.
    std::unique_ptr<CameraRig> scanRig;
    // Declared after its rig and so destroyed before it, as members go in reverse order of
    // declaration.
    std::unique_ptr<PageClient> scanPage;
    std::unique_ptr<CameraRig> controlsRig;
    std::unique_ptr<PageClient> controlsPage;
};

namespace {

const QStringList scanFunctions = {"QuorlVideo_DisableDeskew", "QuorlGlobal_CreateRect", "QuorlView_SetState",
                                   "QuorlView_SetSelectedRect", "QuorlRect_Release"};
const QString deskewOff = QStringLiteral("QuorlVideo_DisableDeskew(video#) = 1");

// The calls that show a selection rectangle in a view ("priView" or "subView").
QStringList selection(const QString &view, int left, int top, int width, int height)
{
    // The rectangle is released right after the view was given it, and since the lists are
    // compared as a whole, this order is part of the check.
    return {QStringLiteral("QuorlGlobal_CreateRect(%1, %2, %3, %4) = rect#").arg(left).arg(top).arg(width).arg(height),
            QStringLiteral("QuorlView_SetState(%1, 2) = 1").arg(view),
            QStringLiteral("QuorlView_SetSelectedRect(%1, rect# (%2, %3, %4, %5)) = 1")
                .arg(view)
                .arg(left)
                .arg(top)
                .arg(width)
                .arg(height),
            QStringLiteral("QuorlRect_Release(rect#) = 1")};
}

// State 1 takes a selection rectangle away again; selection() expects state 2 before a rectangle
// is handed over.
QString plainVideo(const QString &view)
{
    return QStringLiteral("QuorlView_SetState(%1, 1) = 1").arg(view);
}

// The calls from line `from` on, the views named "priView" and "subView" (the page
// load creates them in that order) and other handles without their numbers.
QStringList callsWithNamedViews(const CameraRig &rig, const QStringList &functions, int from)
{
    static const QRegularExpression created(QStringLiteral("= (view#\\d+)$"));
    // Read from the start of the trace, because the views were created at the page load, before
    // the request.
    const QStringList views = traceCalls(rig, {"QuorlGlobal_CreateView"});
    QStringList calls = traceCalls(rig, functions, from);
    for (QString &call : calls) {
        for (int i = 0; i < views.size() && i < 2; ++i) {
            const QString view = created.match(views.at(i)).captured(1);
            // The word boundary keeps view#1 from matching the start of view#12. The names go in
            // before withoutHandleNumbers() is called, which would leave the two views looking
            // alike.
            call.replace(QRegularExpression(QRegularExpression::escape(view) + QStringLiteral("\\b")),
                         QLatin1String(i == 0 ? "priView" : "subView"));
        }
    }
    return withoutHandleNumbers(calls);
}

// The calls of a page request, made on the service that the rig runs.
QStringList callsOf(CameraRig &rig, PageClient &page, const QString &method, const QStringList &args,
                    const QStringList &functions)
{
    // Taken before the call, so that earlier requests on a shared service do not show up in the
    // result.
    const int from = rig.traceLines().size();
    // A failed call gives a text that no row expects, so the caller's comparison fails and shows
    // the reason.
    if (!page.call(method, args))
        return {QStringLiteral("the call failed")};
    return callsWithNamedViews(rig, functions, from);
}

// The four queries of a camera property; every property of the rig ranges from 0 to
// 100 in steps of 10.
QStringList controlQueries(int property, int start)
{
    // The last argument picks what is asked for: 5 the current value, 1 the lowest, 2 the highest
    // and 3 the step.
    return {QStringLiteral("QuorlDevice_GetCameraControl(device#, %1, 5) = %2").arg(property).arg(start),
            QStringLiteral("QuorlDevice_GetCameraControl(device#, %1, 1) = 0").arg(property),
            QStringLiteral("QuorlDevice_GetCameraControl(device#, %1, 2) = 100").arg(property),
            QStringLiteral("QuorlDevice_GetCameraControl(device#, %1, 3) = 10").arg(property)};
}

// The rows expect flag 1 where a property is set to its start value without a step, and 0 where a
// step or an action chooses the value.
QString setControl(int property, int value, int flag)
{
    return QStringLiteral("QuorlDevice_SetCameraControl(device#, %1, %2, %3) = 1").arg(property).arg(value).arg(flag);
}

QJsonObject control(int low, int high, int step, int value)
{
    return {{"min", low}, {"max", high}, {"step", step}, {"value", value}};
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 60;
}

}  // namespace

void CaptureSettingsTest::cleanupTestCase()
{
    // A rig is null when none of its rows ran, for instance when a single test function was picked
    // on the command line.
    for (CameraRig *rig : {scanRig.get(), controlsRig.get()}) {
        if (rig) {
            QVERIFY(rig->stop());
            QCOMPARE(rig->traceErrors(), QStringList());
        }
    }
}

void CaptureSettingsTest::deskewOnTheOpenVideo()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QStringList deskewFunctions = {"QuorlView_SetState", "QuorlVideo_EnableDeskew", "QuorlVideo_DisableDeskew"};
    // Switching deskew on first puts the view back to the plain video; switching it off leaves the
    // view alone.
    QCOMPARE(callsOf(rig, *page, "get_actionType", {"setdeskew"}, deskewFunctions),
             QStringList({plainVideo("priView"), "QuorlVideo_EnableDeskew(video#, 0) = 1"}));
    QCOMPARE(replies(*page), QStringList{"setdeskew_success"});
    QCOMPARE(callsOf(rig, *page, "get_actionType", {"setdeskewOff"}, deskewFunctions), QStringList{deskewOff});
    // One reply, not two: the answer to the first request is no longer in the list.
    QCOMPARE(replies(*page), QStringList{"setdeskew_success"});
    QVERIFY(rig.stop());
}

void CaptureSettingsTest::deskewRequestedBeforeTheVideo_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("deskewed");
    QTest::newRow("carried out when the video opens") << QStringList{"setdeskew"} << true;
    // Without a video, setdeskewOff leaves the waiting request as it is, while closeSignal in the
    // next row drops it.
    QTest::newRow("not cancelled by switching deskew off") << QStringList{"setdeskew", "setdeskewOff"} << true;
    QTest::newRow("cancelled by the page close") << QStringList{"setdeskew", "closeSignal"} << false;
}

void CaptureSettingsTest::deskewRequestedBeforeTheVideo()
{
    QFETCH(QStringList, before);
    QFETCH(bool, deskewed);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    for (const QString &action : before)
        QVERIFY(page->call("get_actionType", {action}));
    QCOMPARE(replies(*page), QStringList());
    // Neither call may be made yet: the request has to wait until html_loaded opens the video.
    QVERIFY(traceCalls(rig, {"QuorlVideo_EnableDeskew", "QuorlVideo_DisableDeskew"}).isEmpty());

    QVERIFY(page->call("html_loaded", {"two"}));
    QCOMPARE(replies(*page).contains("setdeskew_success"), deskewed);
    QCOMPARE(withoutHandleNumbers(traceCalls(rig, {"QuorlVideo_EnableDeskew"})),
             deskewed ? QStringList{"QuorlVideo_EnableDeskew(video#, 0) = 1"} : QStringList());
    QVERIFY(rig.stop());
}

void CaptureSettingsTest::rotationTurnsTheNextStill_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("function");
    // Where the first square of the counter band, at the top left of the frame, ends up.
    QTest::addColumn<QPoint>("firstSquare");
    // A left turn takes (x, y) to (y, 640 - 1 - x), a right turn to (480 - 1 - y, x). The square
    // at (22, 22) thus lands on (22, 617) or (457, 22).
    QTest::newRow("left") << "rotateLeft"
                          << "QuorlVideo_RotateLeft" << QPoint(22, 640 - 1 - 22);
    QTest::newRow("right") << "rotateRight"
                           << "QuorlVideo_RotateRight" << QPoint(480 - 1 - 22, 22);
}

void CaptureSettingsTest::rotationTurnsTheNextStill()
{
    QFETCH(QString, action);
    QFETCH(QString, function);
    QFETCH(QPoint, firstSquare);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    const QImage upright = takeStill(*page, "primaryDev_");
    QVERIFY(isDark(upright.pixel(22, 22)));

    QVERIFY(page->call("get_actionType", {action}));
    QCOMPARE(replies(*page), QStringList());
    const QImage turned = takeStill(*page, "primaryDev_");
    QCOMPARE(turned.size(), QSize(480, 640));
    QVERIFY(isDark(turned.pixel(firstSquare)));
    // The corner that held the square now shows the plain camera colour, so the picture was really
    // turned and not just resized.
    QVERIFY(nearColour(turned.pixel(22, 22), blue));
    QCOMPARE(takeStill(*page, "subDev_").size(), QSize(640, 480));
    QCOMPARE(withoutHandleNumbers(traceCalls(rig, {function})), QStringList{function + "(video#) = 1"});
    QVERIFY(rig.stop());
}

void CaptureSettingsTest::requestsWithoutTheirCamera_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("function");
    // The setScanSize action is the one request here that ends without its :done line when no
    // camera is open.
    QTest::addColumn<bool>("exitLine");

    QTest::newRow("rotate left") << "get_actionType" << QStringList{"rotateLeft"} << "QuorlVideo_RotateLeft" << true;
    QTest::newRow("rotate right") << "get_actionType" << QStringList{"rotateRight"} << "QuorlVideo_RotateRight" << true;
    QTest::newRow("deskew off") << "get_actionType" << QStringList{"setdeskewOff"} << "QuorlVideo_DisableDeskew"
                                << true;
    QTest::newRow("filter") << "get_actionType" << QStringList{"setreverse"} << "QuorlVideo_EnableReverse" << true;
    QTest::newRow("property dialog") << "get_actionType" << QStringList{"showProperty"} << "QuorlDevice_ShowProperty"
                                     << true;
    QTest::newRow("document size") << "get_actionType" << QStringList{"changeToA4"} << "QuorlDevice_SetCameraControl"
                                   << true;
    QTest::newRow("camera control") << "get_functionTypes" << QStringList{"setCameraControl", "a", "1", ""}
                                    << "QuorlDevice_GetCameraControl" << true;
    QTest::newRow("scan area") << "get_actionType" << QStringList{"setScanSize:card"} << "QuorlGlobal_CreateRect"
                               << false;
    QTest::newRow("primary scan rectangle")
        << "get_functionTypes" << QStringList{"setScanSizePri", "800", "600", ""} << "QuorlGlobal_CreateRect" << true;
    QTest::newRow("secondary scan rectangle")
        << "get_functionTypes" << QStringList{"setScanSizeSub", "800", "600", ""} << "QuorlGlobal_CreateRect" << true;
}

// Before the page loads, no camera is open: the requests reach no camera and reply nothing.
void CaptureSettingsTest::requestsWithoutTheirCamera()
{
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(QString, function);
    QFETCH(bool, exitLine);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call(method, args));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(traceCalls(rig, {function}), QStringList());
    // getActionType logs just the action, getFunctionTypes its arguments joined by semicolons, for
    // example setCameraControl;a;1; with the empty fourth argument at the end. The rows have to
    // give all four arguments, because nothing is filled up here.
    const QString logText = method == QLatin1String("get_actionType") ? args.first() : args.join(';');
    const QString logMethod = method == QLatin1String("get_actionType") ? "getActionType" : "getFunctionTypes";
    QCOMPARE(engineLines(rig.service().logText(), logMethod, quoted(logText + ":done")).size(), exitLine ? 1 : 0);
    QVERIFY(rig.stop());
}

void CaptureSettingsTest::scanArea_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("calls");

    // The primary video is 1920 x 1080, the secondary one 1280 x 960.
    QTest::newRow("card") << "get_actionType" << QStringList{"setScanSize:card"}
                          << QStringList{deskewOff} + selection("priView", 664, 396, 590, 288);
    QTest::newRow("A4") << "get_actionType" << QStringList{"setScanSize:A4"}
                        << QStringList{deskewOff} + selection("priView", 24, 21, 1872, 1053);
    // The separator after setScanSize is not fixed: an underscore does as well as a colon.
    QTest::newRow("A5 after another separator") << "get_actionType" << QStringList{"setScanSize_A5"}
                                                << QStringList{deskewOff} + selection("priView", 261, 147, 1396, 785);
    QTest::newRow("original view") << "get_actionType" << QStringList{"setScanSize:ori"}
                                   << QStringList{deskewOff, plainVideo("priView")};
    // An unknown area still switches deskew off but leaves the view as it is.
    QTest::newRow("unknown area") << "get_actionType" << QStringList{"setScanSize:B5"} << QStringList{deskewOff};
    QTest::newRow("primary rectangle larger than the video")
        << "get_functionTypes" << QStringList{"setScanSizePri", "3000", "1000", ""}
        << selection("priView", 960, 40, 3000, 1000);
    // A rectangle that fits is centred: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
    QTest::newRow("primary rectangle inside the video")
        << "get_functionTypes" << QStringList{"setScanSizePri", "800", "600", ""}
        << selection("priView", 560, 240, 800, 600);
    // Text that is no number counts as 0, and centring an empty rectangle gives the middle of the
    // video, (960, 540).
    QTest::newRow("primary size that is no number")
        << "get_functionTypes" << QStringList{"setScanSizePri", "x", "", ""} << selection("priView", 960, 540, 0, 0);
    // A filled fourth argument removes the rectangle, and the size is then not used: 1 here and x
    // for the secondary view have the same effect.
    QTest::newRow("primary rectangle removed")
        << "get_functionTypes" << QStringList{"setScanSizePri", "800", "600", "1"}
        << QStringList{plainVideo("priView")};
    // The secondary rectangle is brought down to the video: the width stops at 1280, the height
    // becomes 1280 * 1280 / 2000 = 819, and the top is (960 - 819) / 2 = 70, both rounded down.
    QTest::newRow("secondary rectangle wider than the video")
        << "get_functionTypes" << QStringList{"setScanSizeSub", "2000", "1500", ""}
        << selection("subView", 0, 70, 1280, 819);
    // Here the height is the larger side and stops at 960; the width becomes 1280 * 960 / 2000 =
    // 614 and the left edge (1280 - 614) / 2 = 333.
    QTest::newRow("secondary rectangle taller than the video")
        << "get_functionTypes" << QStringList{"setScanSizeSub", "1500", "2000", ""}
        << selection("subView", 333, 0, 614, 960);
    QTest::newRow("secondary rectangle inside the video")
        << "get_functionTypes" << QStringList{"setScanSizeSub", "640", "480", ""}
        << selection("subView", 320, 240, 640, 480);
    QTest::newRow("secondary rectangle removed")
        << "get_functionTypes" << QStringList{"setScanSizeSub", "", "", "x"} << QStringList{plainVideo("subView")};
}

void CaptureSettingsTest::scanArea()
{
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(QStringList, calls);

    // Only the rig is tested, so a page that failed to open is not tried again, and the remaining
    // rows fail at the check below.
    if (!scanRig) {
        scanRig =
            std::make_unique<CameraRig>(QJsonArray{camera("USB视频设备 A", 1, blue, resolutions({{1920, 1080}})),
                                                   camera("USB视频设备 B", 2, green, resolutions({{1280, 960}}))});
        scanPage = openLoadedPage(*scanRig);
    }
    QVERIFY(scanPage);
    QCOMPARE(callsOf(*scanRig, *scanPage, method, args, scanFunctions), calls);
    QCOMPARE(replies(*scanPage), QStringList());
}

// Such a camera shows its secondary scan rectangle in the primary view.
void CaptureSettingsTest::scanAreaOfASecondaryTypeCameraInThePrimarySlot()
{
    CameraRig rig({camera("USB视频设备 B", 2, green, resolutions({{640, 480}}))});
    auto page = openLoadedPage(rig, "single_sub");
    QVERIFY(page);
    // For a width of 800 on a 640 x 480 video the height comes to 640 * 640 / 800 = 512, more than
    // the video's 480, so the top is (480 - 512) / 2 = -16.
    QCOMPARE(callsOf(rig, *page, "get_functionTypes", {"setScanSizeSub", "800", "600", ""}, scanFunctions),
             selection("priView", 0, -16, 640, 512));
    QCOMPARE(callsOf(rig, *page, "get_functionTypes", {"setScanSizeSub", "800", "600", "1"}, scanFunctions),
             QStringList{plainVideo("priView")});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void CaptureSettingsTest::cameraControls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("calls");

    // Each row uses a property of its own, at the start value the rig gives it.
    QTest::newRow("property dialog") << "get_actionType" << QStringList{"showProperty"}
                                     << QStringList{"QuorlDevice_ShowProperty(device#, 0) = 1"};
    QTest::newRow("A4") << "get_actionType" << QStringList{"changeToA4"} << QStringList{setControl(5, 100, 0)};
    QTest::newRow("A3") << "get_actionType" << QStringList{"changeToA3"} << QStringList{setControl(5, 200, 0)};
    // The property is read as a hexadecimal number: a is 10, C is 12, 1f is 31 and 20 is 32. Step
    // 1 adds the property's own step to the current value, 50 + 10 = 60.
    QTest::newRow("one step up") << "get_functionTypes" << QStringList{"setCameraControl", "a", "1", ""}
                                 << (controlQueries(10, 50) << setControl(10, 60, 0));
    // 95 + 10 would be 105, so the value stops at the highest, 100. In the same way 5 - 10 stops
    // at 0 further down.
    QTest::newRow("up to the highest value") << "get_functionTypes" << QStringList{"setCameraControl", "b", "1", ""}
                                             << (controlQueries(11, 95) << setControl(11, 100, 0));
    QTest::newRow("one step down") << "get_functionTypes" << QStringList{"setCameraControl", "C", "-1", ""}
                                   << (controlQueries(12, 50) << setControl(12, 40, 0));
    QTest::newRow("down to the lowest value") << "get_functionTypes" << QStringList{"setCameraControl", "d", "-1", ""}
                                              << (controlQueries(13, 5) << setControl(13, 0, 0));
    // An empty step works like 0: the start value is set, with flag 1.
    QTest::newRow("no step: the start value") << "get_functionTypes" << QStringList{"setCameraControl", "e", "", ""}
                                              << (controlQueries(14, 30) << setControl(14, 30, 1));
    QTest::newRow("step 0: the start value") << "get_functionTypes" << QStringList{"setCameraControl", "1f", "0", ""}
                                             << (controlQueries(31, 50) << setControl(31, 50, 1));
    // With step 2 the property is queried, but nothing is set.
    QTest::newRow("unknown step") << "get_functionTypes" << QStringList{"setCameraControl", "20", "2", ""}
                                  << controlQueries(32, 50);
    // zz is no hexadecimal number and gives property 0, which is then changed like the others.
    QTest::newRow("property that is no number") << "get_functionTypes" << QStringList{"setCameraControl", "zz", "1", ""}
                                                << (controlQueries(0, 50) << setControl(0, 60, 0));
}

void CaptureSettingsTest::cameraControls()
{
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(QStringList, calls);

    if (!controlsRig) {
        // The properties listed below differ from the start value of 50 that the other rows
        // expect. 95 and 5 lie less than one step from a limit, which the rows about the highest
        // and lowest value need.
        QJsonObject primary = camera("USB视频设备 A", 1, blue, resolutions({{640, 480}}));
        // Property 5, the document size, takes the values the actions set.
        primary.insert("controls", QJsonObject{{"5", control(0, 300, 100, 0)},
                                               {"11", control(0, 100, 10, 95)},
                                               {"13", control(0, 100, 10, 5)},
                                               {"14", control(0, 100, 10, 30)}});
        controlsRig = std::make_unique<CameraRig>(QJsonArray{primary});
        controlsPage = openLoadedPage(*controlsRig, "one");
    }
    QVERIFY(controlsPage);
    const QStringList functions = {"QuorlDevice_ShowProperty", "QuorlDevice_GetCameraControl",
                                   "QuorlDevice_SetCameraControl"};
    QCOMPARE(callsOf(*controlsRig, *controlsPage, method, args, functions), calls);
    QCOMPARE(replies(*controlsPage), QStringList());
}

QTEST_GUILESS_MAIN(CaptureSettingsTest)
#include "tst_capturesettings.moc"
