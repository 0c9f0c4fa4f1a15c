/*
 * Loads a page against a rig of described cameras and compares its replies, in order, with
 * expected lists put together from small helpers that say what one slot tells of one camera. One
 * table covers a first load in each layout mode, another a second page opened after the first has
 * gone. The remaining tests change the rig or the open camera between two steps of a page's life.
 * Every test stops the rig before it reads the trace errors, so calls made during shutdown are
 * covered as well.
 */
#include "camerarig.h"

#include <QTest>

// A page load lists the cameras, opens them as the layout mode asks and tells the
// page what it opened; a reload within the close delay replays that instead.
class PageLoadTest : public QObject
{
    Q_OBJECT
private slots:
    void repliesInLayoutOrder_data();
    void repliesInLayoutOrder();
    void reloadWithinCloseDelayReplays_data();
    void reloadWithinCloseDelayReplays();
    void replayNamesTheCameraOfTheStoredIndex();
    void failedOpenCanBeRetried();
    void noCameraFound();
};

namespace {

// The prefix is the slot and the rest is the camera, so the same secondary-type camera is told as
// a priDevName entry in mode one and as a subDevName entry in mode two.
const QString priName = QStringLiteral("priDevName:视频设备1");
const QString secondaryInPri = QStringLiteral("priDevName:视频设备2");
const QString subName = QStringLiteral("subDevName:视频设备2");

QStringList tagged(const QString &tag, const QStringList &entries)
{
    QStringList list;
    for (const QString &entry : entries)
        list.append(tag + entry);
    return list;
}

// The position in these lists is the resolution index of the expected videos: index 2 is 3264 *
// 2448 for this camera and 1280 * 960 for the secondary one. Reordering the entries changes which
// video a case expects.
const QStringList primaryResolutions{"640 * 480", "2592 * 1944", "3264 * 2448", "1920 * 1080"};
const QStringList secondaryResolutions{"2592 * 1944", "1920 * 1080", "1280 * 960", "640 * 480"};

// What a slot ("pri" or "sub") tells of a camera: its media types in the given order, then
// its resolutions.
QStringList listing(const QString &slot, const QStringList &mediaTypes, const QStringList &resolutions)
{
    return tagged(slot + "Model:", mediaTypes) + tagged(slot + "Resolution:", resolutions);
}

// Opening a camera lists the media types as the camera does; a replay tells the stored lists, MJPG first.
const QStringList openedTypes{"YUY2", "MJPG"};
// The two orders let a case tell where a listing came from: priModel:YUY2 ahead of priModel:MJPG
// means the camera was opened for this load, the reverse means the stored lists were replayed.
const QStringList replayedTypes{"MJPG", "YUY2"};

// The secondary slot lists up to the first resolution of at most 1280 x 960.
const QStringList secondarySlotResolutions = secondaryResolutions.mid(0, 3);

// What opening each rig camera replies, in the slot it opens in.
QStringList primaryListing()
{
    return listing("pri", openedTypes, primaryResolutions);
}

QStringList secondaryInPrimaryListing()
{
    return listing("pri", openedTypes, secondaryResolutions);
}

QStringList secondaryListing()
{
    return listing("sub", openedTypes, secondarySlotResolutions);
}

// What a replay tells of an open camera.
QStringList primaryReplay()
{
    return listing("pri", replayedTypes, primaryResolutions);
}

QStringList secondaryInPrimaryReplay()
{
    return listing("pri", replayedTypes, secondaryResolutions);
}

QStringList secondaryReplay()
{
    return listing("sub", replayedTypes, secondarySlotResolutions);
}

QJsonArray twoCameras()
{
    return {primaryCamera(), secondaryCamera()};
}

QStringList creates(const QStringList &trace)
{
    return trace.filter(QStringLiteral("QuorlGlobal_CreateDevice("));
}

}  // namespace

void PageLoadTest::repliesInLayoutOrder_data()
{
    QTest::addColumn<QJsonArray>("cameras");
    // Further rig settings, such as library calls that fail. The value true fails the call; an
    // array such as [0] fails it for the device of that index.
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");
    // "resolution index/media type" of each video opened, in order
    QTest::addColumn<QStringList>("videos");

    const QJsonObject none;
    // While the load walks the cameras, one that it opens replies with its listing and then its
    // name. "2/2" is resolution index 2, here 3264 * 2448, with media type 2, MJPG.
    QTest::newRow("one, one camera") << QJsonArray{primaryCamera()} << none << "one"
                                     << primaryListing() + QStringList{priName} << QStringList{"2/2"};
    QTest::newRow("one, two cameras") << twoCameras() << none << "one"
                                      << primaryListing() + QStringList{priName, secondaryInPri} << QStringList{"2/2"};
    // The name comes before the listing here: the walk passes the secondary-type camera by with
    // its name alone, and the camera is opened only afterwards. In the primary slot it starts at
    // index 3, 640 * 480, not at the 1280 * 960 it gets in the secondary slot.
    QTest::newRow("one, secondary-type camera alone")
        << QJsonArray{secondaryCamera()} << none << "one" << QStringList{secondaryInPri} + secondaryInPrimaryListing()
        << QStringList{"3/2"};
    QTest::newRow("two") << twoCameras() << none << "two"
                         << primaryListing() + QStringList{priName} + secondaryListing() + QStringList{subName}
                         << QStringList{"2/2", "2/2"};
    // The walk follows the library's order, so the camera at index 0 replies first, while its type
    // still decides which slot it opens in.
    QTest::newRow("two, library indexes swapped")
        << QJsonArray{secondaryCamera(), primaryCamera()} << none << "two"
        << secondaryListing() + QStringList{subName} + primaryListing() + QStringList{priName}
        << QStringList{"2/2", "2/2"};
    QTest::newRow("two with faceDetect and an infrared camera")
        << QJsonArray{primaryCamera(), secondaryCamera(), infraredCamera()} << none << "two,faceDetect"
        << QStringList{"InitFaceDetect_success!"} + primaryListing() + QStringList{priName} + secondaryListing()
               + QStringList{subName}
        << QStringList{"2/2", "2/2"};
    // A failed start is told and the load goes on to the cameras as usual. Mode and option are
    // parted by a space here and by a comma in the row before; both forms are recognised.
    QTest::newRow("face detection that cannot start")
        << QJsonArray{primaryCamera()} << QJsonObject{{"fail", QJsonObject{{"QuorlGlobal_InitFaceDetect", true}}}}
        << "one faceDetect" << QStringList{"InitFaceDetect_fail!"} + primaryListing() + QStringList{priName}
        << QStringList{"2/2"};
    QTest::newRow("single_pri") << twoCameras() << none << "single_pri"
                                << primaryListing() + QStringList{priName, secondaryInPri} << QStringList{"2/2"};
    QTest::newRow("single_sub") << twoCameras() << none << "single_sub"
                                << QStringList{priName} + secondaryInPrimaryListing() + QStringList{secondaryInPri}
                                << QStringList{"3/2"};
    QTest::newRow("cameras keep names of their own")
        << QJsonArray{primaryCamera(QStringLiteral("DocCam X"))} << none << "one"
        << primaryListing() + QStringList{"priDevName:DocCam X"} << QStringList{"2/2"};
    // The loop opens neither; with no stored index the replay opens nothing either.
    QTest::newRow("one, two secondary-type cameras")
        << QJsonArray{secondaryCamera(QStringLiteral("Cam B1")), secondaryCamera(QStringLiteral("Cam B2"))} << none
        << "one" << QStringList{"priDevName:Cam B1", "priDevName:Cam B2", "priDevName:Cam B1", "priDevName:Cam B2"}
        << QStringList();
    // The infrared camera does not count as a second candidate: unlike two secondary-type cameras,
    // this pair still gets its secondary-type camera opened, as if it were alone.
    QTest::newRow("one, secondary-type camera beside an infrared camera")
        << QJsonArray{secondaryCamera(), infraredCamera()} << none << "one"
        << QStringList{secondaryInPri} + secondaryInPrimaryListing() << QStringList{"3/2"};
    // Without MJPG the video opens with media type 1, YUY2, at index 0, and only that type and its
    // resolutions are listed.
    QTest::newRow("camera offering only YUY2")
        << QJsonArray{camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({}, {{640, 480}, {1280, 720}}))}
        << none << "one" << QStringList{"priModel:YUY2", "priResolution:640 * 480", "priResolution:1280 * 720", priName}
        << QStringList{"0/1"};
    // Neither 640 * 480 nor 1280 * 960 is offered, so the video falls back to index 0, here 320 *
    // 240.
    QTest::newRow("secondary-type camera with no entry of the bound")
        << QJsonArray{camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{320, 240}, {160, 120}}))} << none
        << "single_sub"
        << QStringList{"priModel:MJPG", "priResolution:320 * 240", "priResolution:160 * 120", secondaryInPri}
        << QStringList{"0/2"};
    QTest::newRow("video that cannot be shown in its view")
        << QJsonArray{primaryCamera()} << QJsonObject{{"fail", QJsonObject{{"QuorlView_SelectVideo", true}}}} << "one"
        << primaryListing() + QStringList{"create video failed!", priName} << QStringList{"2/2"};
    // Only device 0 fails. Its failure reply takes the place of the listing, its name is still
    // told and the secondary side opens unaffected, which leaves one video.
    QTest::newRow("primary camera that cannot be opened")
        << twoCameras() << QJsonObject{{"fail", QJsonObject{{"QuorlGlobal_CreateDevice", QJsonArray{0}}}}} << "two"
        << QStringList{"priDevOpen_fail:视频设备1", priName} + secondaryListing() + QStringList{subName}
        << QStringList{"2/2"};
}

void PageLoadTest::repliesInLayoutOrder()
{
    QFETCH(QJsonArray, cameras);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, videos);

    CameraRig rig(cameras, extra);
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {mode}));
    QCOMPARE(replies(*page), expected);
    QCOMPARE(rig.openedVideos(), videos);
    // A slot for which no camera was found must not hand its index of -1 to the library.
    QVERIFY(rig.traceLines().filter(QStringLiteral("QuorlGlobal_CreateDevice(1, -1)")).isEmpty());
    QVERIFY(rig.service().logText().contains(mode + QStringLiteral(":done")));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void PageLoadTest::reloadWithinCloseDelayReplays_data()
{
    QTest::addColumn<QJsonArray>("cameras");
    QTest::addColumn<QString>("firstMode");
    // What the first page sends before it goes; empty: it goes without a word.
    QTest::addColumn<QStringList>("closing");
    QTest::addColumn<QString>("secondMode");
    QTest::addColumn<QStringList>("expected");
    // True as soon as the second load creates at least one device, for whichever side; a pure
    // replay creates none.
    QTest::addColumn<bool>("reopens");

    const QStringList closeSignal{"closeSignal"};
    // A replay tells the name first and then the listing, the reverse of a camera opened during
    // the walk, so the rows with one closed side show which side was opened and which was
    // replayed.
    const QStringList twoReplay = QStringList{priName} + primaryReplay() + QStringList{subName} + secondaryReplay();
    QTest::newRow("two") << twoCameras() << "two" << closeSignal << "two" << twoReplay << false;
    QTest::newRow("one") << twoCameras() << "one" << closeSignal << "one"
                         << QStringList{priName, secondaryInPri} + primaryReplay() << false;
    QTest::newRow("single_pri") << twoCameras() << "single_pri" << closeSignal << "single_pri"
                                << QStringList{priName, secondaryInPri} + primaryReplay() << false;
    QTest::newRow("single_sub") << twoCameras() << "single_sub" << closeSignal << "single_sub"
                                << QStringList{priName, secondaryInPri} + secondaryInPrimaryReplay() << false;
    // The other type's camera takes the primary slot and tells what it opened.
    QTest::newRow("single_pri, then single_sub")
        << twoCameras() << "single_pri" << closeSignal << "single_sub"
        << QStringList{priName, secondaryInPri} + secondaryInPrimaryListing() << true;
    QTest::newRow("single_sub, then single_pri") << twoCameras() << "single_sub" << closeSignal << "single_pri"
                                                 << QStringList{priName, secondaryInPri} + primaryListing() << true;
    QTest::newRow("page gone without closeSignal")
        << twoCameras() << "two" << QStringList() << "two" << twoReplay << false;
    // A camera the page load does not list is never new.
    const QJsonObject otherType =
        camera(QStringLiteral("USB视频设备 C"), 5, QStringLiteral("#c83030"), resolutions({{640, 480}}));
    QTest::newRow("two beside a camera of another type") << QJsonArray{primaryCamera(), secondaryCamera(), otherType}
                                                         << "two" << closeSignal << "two" << twoReplay << false;
    // A closed side opens as on a fresh load.
    QTest::newRow("two, both sides closed")
        << twoCameras() << "two" << QStringList{"closePriVideo", "closeSubVideo", "closeSignal"} << "two"
        << primaryListing() + QStringList{priName} + secondaryListing() + QStringList{subName} << true;
    QTest::newRow("one, its camera closed") << twoCameras() << "one" << QStringList{"closePriVideo", "closeSignal"}
                                            << "one" << primaryListing() + QStringList{priName, secondaryInPri} << true;
    // The side that stayed open is replayed to the new page all the same.
    QTest::newRow("two, primary side closed")
        << twoCameras() << "two" << QStringList{"closePriVideo", "closeSignal"} << "two"
        << primaryListing() + QStringList{priName, subName} + secondaryReplay() << true;
    // The side that has to be opened replies first, although the primary camera comes first in the
    // rig; the side still open is replayed after it.
    QTest::newRow("two, secondary side closed")
        << twoCameras() << "two" << QStringList{"closeSubVideo", "closeSignal"} << "two"
        << secondaryListing() + QStringList{subName, priName} + primaryReplay() << true;
}

void PageLoadTest::reloadWithinCloseDelayReplays()
{
    QFETCH(QJsonArray, cameras);
    QFETCH(QString, firstMode);
    QFETCH(QStringList, closing);
    QFETCH(QString, secondMode);
    QFETCH(QStringList, expected);
    QFETCH(bool, reopens);

    CameraRig rig(cameras);
    QVERIFY(rig.start());
    {
        auto page = rig.openPage();
        QVERIFY(page);
        QVERIFY(page->call("html_loaded", {firstMode}));
        for (const QString &action : closing)
            QVERIFY(page->call("get_actionType", {action}));
    }
    const int devicesBefore = creates(rig.traceLines()).size();

    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {secondMode}));
    QCOMPARE(replies(*page), expected);
    QCOMPARE(creates(rig.traceLines()).size() > devicesBefore, reopens);
    // The replies alone would not show that frames reach the new page, so one has to arrive.
    QVERIFY(page->waitForSignal("send_priImgData"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The camera list is in display order (type 1 first); the stored index is the library's.
void PageLoadTest::replayNamesTheCameraOfTheStoredIndex()
{
    // The swapped order is the point: in display order position 0 is 视频设备1, but library index 0 is
    // 视频设备2. A replay that looked up the stored 0 in the display list would name the wrong camera,
    // which goes unnoticed while both orders agree.
    CameraRig rig({secondaryCamera(), primaryCamera()});
    QVERIFY(rig.start());
    {
        auto page = rig.openPage();
        QVERIFY(page);
        QVERIFY(page->call("html_loaded", {"two"}));
        // The secondary-type camera (library index 0) into the primary slot.
        QVERIFY(page->call("devChanged", {"primaryDev_:视频设备2"}));
        // Six is the two media types plus the four resolutions of the switched camera; the replies
        // of the load come before them.
        QCOMPARE(replies(*page).mid(replies(*page).size() - 6), secondaryInPrimaryListing());
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
    }
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    // The same camera now fills both slots, so it is told twice, with four resolutions in the
    // primary slot and three in the secondary one.
    QCOMPARE(replies(*page),
             QStringList{secondaryInPri} + secondaryInPrimaryReplay() + QStringList{subName} + secondaryReplay());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A camera that failed to open is no obstacle to opening it when it works again.
void PageLoadTest::failedOpenCanBeRetried()
{
    const QJsonObject failing{{"fail", QJsonObject{{"QuorlGlobal_CreateDevice", QJsonArray{0}}}}};
    CameraRig rig(twoCameras(), failing);
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QVERIFY(replies(*page).contains("priDevOpen_fail:视频设备1"));

    // The new description has no failure entry. The switch has to wait until it is loaded, or it
    // could still meet the failing device.
    rig.write(twoCameras());
    QVERIFY(rig.waitForRigLoaded());
    page->clearSignals();
    // This is the camera the failed load asked for. Had that attempt been remembered as an open
    // camera, the switch would do nothing, as it does for a camera already open.
    QVERIFY(page->call("devChanged", {"primaryDev_:视频设备1"}));
    QCOMPARE(replies(*page), primaryListing());
    QVERIFY(page->waitForSignal("send_priImgData"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// With no camera the page learns so, everything held is released, and the load writes no exit line.
void PageLoadTest::noCameraFound()
{
    CameraRig rig({primaryCamera()});
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"one"}));
    QVERIFY(page->waitForSignal("send_priImgData"));

    rig.write({});
    QVERIFY(rig.waitForRigLoaded());
    page->clearSignals();
    QVERIFY(page->call("html_loaded", {"one"}));
    QCOMPARE(replies(*page), QStringList{"No equipment found!"});
    QVERIFY(rig.service().logText().contains(QStringLiteral("on_timerout:start")));
    QCOMPARE(rig.service().logText().count(QStringLiteral("one:done")), 1);
    // Only the trace from the empty enumeration on is searched, so an earlier release cannot
    // count. One release is expected because one video was open.
    QVERIFY(rig.traceFrom(QStringLiteral("QuorlGlobal_GetDevCount(1) = 0"))
                .filter(QStringLiteral("QuorlVideo_Release("))
                .size()
            == 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(PageLoadTest)
#include "tst_pageload.moc"
