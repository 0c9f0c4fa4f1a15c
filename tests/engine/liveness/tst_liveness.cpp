#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QRegularExpression>
#include <QTest>

// "DetectFaceLive": a visible frame and an infrared frame checked by the camera library. The
// infrared video opens on the first check and stays open; every frame taken goes back to the
// library, and no handle outlives the service.
class LivenessTest : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void visibleFrameSource_data();
    void visibleFrameSource();
    void infraredCameraUnavailable_data();
    void infraredCameraUnavailable();
    void infraredResolution_data();
    void infraredResolution();
    void infraredVideoStaysOpenUntilReleased_data();
    void infraredVideoStaysOpenUntilReleased();
};

namespace {

const int infraredIndex = 2;

QJsonObject infraredCameraWith(const QJsonObject &resolutionLists)
{
    return camera(QStringLiteral("USB视频设备 IR"), 3, QStringLiteral("#a0a0a0"), resolutionLists);
}

// Primary (0), secondary (1) and infrared (2) cameras at small sizes.
QJsonArray threeCameras()
{
    QJsonArray cameras = stillCameras();
    cameras.append(infraredCameraWith(resolutions({{640, 480}})));
    return cameras;
}

QJsonObject livenessResult(int result)
{
    return {{"liveness", QJsonObject{{"result", result}, {"delayMs", 0}}}};
}

int traceCount(const CameraRig &rig, const QString &function)
{
    return traceCalls(rig, {function}).size();
}

// The checks the library was asked for, as "visible camera/infrared camera = result".
QStringList livenessChecks(const CameraRig &rig)
{
    static const QRegularExpression check(
        QStringLiteral("^QuorlGlobal_DetectFaceLive\\(image#\\d+ \\(camera (\\d+)\\), image#\\d+ \\(camera (\\d+)\\), "
                       "30, 0\\) = (-?\\d+)$"));
    QStringList checks;
    for (const QString &call : traceCalls(rig, {"QuorlGlobal_DetectFaceLive"})) {
        const QRegularExpressionMatch match = check.match(call);
        checks << (match.hasMatch() ? match.captured(1) + '/' + match.captured(2) + " = " + match.captured(3) : call);
    }
    return checks;
}

// Every image handed to a check was released once the request had ended.
bool checkedImagesReleased(const CameraRig &rig)
{
    static const QRegularExpression image(QStringLiteral("image#\\d+"));
    const QStringList releases = traceCalls(rig, {"QuorlImage_Release"});
    for (const QString &call : traceCalls(rig, {"QuorlGlobal_DetectFaceLive"})) {
        auto handles = image.globalMatch(call);
        while (handles.hasNext()) {
            const QString release = QStringLiteral("QuorlImage_Release(%1) = 1").arg(handles.next().captured());
            if (!releases.contains(release))
                return false;
        }
    }
    return true;
}

// The infrared camera's video handles, as the trace shows them opened.
QStringList infraredVideos(const CameraRig &rig, int cameraIndex = infraredIndex)
{
    const QRegularExpression device(
        QStringLiteral("^QuorlGlobal_CreateDevice\\(1, %1\\) = (device#\\d+)$").arg(cameraIndex));
    static const QRegularExpression video(QStringLiteral("^QuorlDevice_CreateVideo\\((device#\\d+),.* = (video#\\d+)"));
    QStringList devices;
    QStringList videos;
    for (const QString &call : traceCalls(rig, {"QuorlGlobal_CreateDevice", "QuorlDevice_CreateVideo"})) {
        const QRegularExpressionMatch created = device.match(call);
        if (created.hasMatch())
            devices << created.captured(1);
        const QRegularExpressionMatch opened = video.match(call);
        if (opened.hasMatch() && devices.contains(opened.captured(1)))
            videos << opened.captured(2);
    }
    return videos;
}

bool exitLineWritten(CameraRig &rig)
{
    return !engineLines(rig.service().logText(), QStringLiteral("getActionType"), quoted("DetectFaceLive:done"))
                .isEmpty();
}

}  // namespace

// 1 and 0 are live, -1 is not, any other code is the library's own and gets no reply.
void LivenessTest::answers_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("1 live") << 1 << QStringList{"DetectFaceLive_success"};
    QTest::newRow("0 live") << 0 << QStringList{"DetectFaceLive_success"};
    QTest::newRow("-1 not live") << -1 << QStringList{"DetectFaceLive_fail"};
    QTest::newRow("2 unknown") << 2 << QStringList();
}

void LivenessTest::answers()
{
    QFETCH(int, result);
    QFETCH(QStringList, expected);
    CameraRig rig(threeCameras(), livenessResult(result));
    auto page = openLoadedPage(rig, "two");
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    QCOMPARE(replies(*page), expected);
    QCOMPARE(livenessChecks(rig), QStringList{QStringLiteral("1/2 = %1").arg(result)});
    QVERIFY(checkedImagesReleased(rig));
    QVERIFY(exitLineWritten(rig));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The visible frame comes from the secondary video, else the primary one; without either, or
// without an infrared frame, nothing is checked and the frame taken goes back.
void LivenessTest::visibleFrameSource_data()
{
    QTest::addColumn<QJsonArray>("cameras");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("closing");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QStringList>("checks");

    const QJsonArray primaryAndInfrared{stillCameras().at(0), infraredCameraWith(resolutions({{640, 480}}))};
    const QJsonObject live = livenessResult(1);
    QJsonObject noInfraredFrame = live;
    noInfraredFrame.insert("fail", QJsonObject{{"QuorlVideo_CreateImage", QJsonArray{infraredIndex}}});
    QTest::newRow("secondary video") << threeCameras() << "two" << QStringList() << live << QStringList{"1/2 = 1"};
    QTest::newRow("primary video only") << primaryAndInfrared << "one" << QStringList() << live
                                        << QStringList{"0/1 = 1"};
    QTest::newRow("secondary closed: primary")
        << threeCameras() << "two" << QStringList{"closeSubVideo"} << live << QStringList{"0/2 = 1"};
    QTest::newRow("no visible video") << threeCameras() << "two" << QStringList{"closePriVideo", "closeSubVideo"}
                                      << live << QStringList();
    QTest::newRow("no infrared frame") << threeCameras() << "two" << QStringList() << noInfraredFrame << QStringList();
}

void LivenessTest::visibleFrameSource()
{
    QFETCH(QJsonArray, cameras);
    QFETCH(QString, mode);
    QFETCH(QStringList, closing);
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, checks);
    CameraRig rig(cameras, extra);
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    for (const QString &action : closing)
        QVERIFY(page->call("get_actionType", {action}));
    page->clearSignals();
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    QCOMPARE(replies(*page), checks.isEmpty() ? QStringList() : QStringList{"DetectFaceLive_success"});
    QCOMPARE(livenessChecks(rig), checks);
    // The infrared video (the last camera) opens whether or not a check follows.
    QCOMPARE(infraredVideos(rig, cameras.size() - 1).size(), 1);
    QVERIFY(checkedImagesReleased(rig));
    QVERIFY(exitLineWritten(rig));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Without an infrared camera at page load nothing happens; a camera that cannot be created ends
// the request early, one whose video cannot open ends it after trying. No reply in any case.
void LivenessTest::infraredCameraUnavailable_data()
{
    QTest::addColumn<QJsonArray>("cameras");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<int>("devicesCreated");
    QTest::addColumn<bool>("exitLine");
    const QJsonArray infraredOnly{infraredIndex};
    QTest::newRow("no infrared camera") << stillCameras() << QJsonObject() << 0 << false;
    QTest::newRow("camera cannot be created")
        << threeCameras() << QJsonObject{{"fail", QJsonObject{{"QuorlGlobal_CreateDevice", infraredOnly}}}} << 1
        << false;
    QTest::newRow("video cannot open") << threeCameras()
                                       << QJsonObject{{"fail", QJsonObject{{"QuorlDevice_CreateVideo", infraredOnly}}}}
                                       << 1 << true;
}

void LivenessTest::infraredCameraUnavailable()
{
    QFETCH(QJsonArray, cameras);
    QFETCH(QJsonObject, extra);
    QFETCH(int, devicesCreated);
    QFETCH(bool, exitLine);
    CameraRig rig(cameras, extra);
    auto page = openLoadedPage(rig, "two");
    QVERIFY(page);
    const int devicesBefore = traceCount(rig, "QuorlGlobal_CreateDevice");
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(traceCount(rig, "QuorlGlobal_CreateDevice") - devicesBefore, devicesCreated);
    QCOMPARE(livenessChecks(rig), QStringList());
    QCOMPARE(infraredVideos(rig), QStringList());
    QCOMPARE(exitLineWritten(rig), exitLine);
    // No frame is taken without an infrared video; the previews' grabs come from their own threads.
    const QString guiThread = rig.traceLines().filter("QuorlGlobal_CreateDevice").last().section(' ', 1, 1);
    QCOMPARE(rig.traceLines().filter(guiThread + " QuorlVideo_CreateImage"), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The first resolution of at most 1280 x 960, else the first one, index 0 included; a camera
// offering both media types opens as MJPG.
void LivenessTest::infraredResolution_data()
{
    QTest::addColumn<QJsonObject>("resolutionLists");
    QTest::addColumn<QString>("opened");
    QTest::newRow("first fits") << resolutions({{640, 480}, {1920, 1080}}) << "0/2";
    QTest::newRow("first too large") << resolutions({{1920, 1080}, {1280, 960}, {640, 480}}) << "1/2";
    QTest::newRow("too wide only") << resolutions({{1600, 900}, {1280, 720}}) << "1/2";
    QTest::newRow("none fits") << resolutions({{1920, 1080}, {2592, 1944}}) << "0/2";
    QTest::newRow("both media types") << resolutions({{1920, 1080}, {640, 480}}, {{640, 480}}) << "1/2";
    QTest::newRow("YUY2 only") << resolutions({}, {{1920, 1080}, {640, 480}}) << "1/1";
}

void LivenessTest::infraredResolution()
{
    QFETCH(QJsonObject, resolutionLists);
    QFETCH(QString, opened);
    QJsonArray cameras = stillCameras();
    cameras.append(infraredCameraWith(resolutionLists));
    CameraRig rig(cameras, livenessResult(1));
    auto page = openLoadedPage(rig, "two");
    QVERIFY(page);
    const int videosBefore = rig.openedVideos().size();
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    QCOMPARE(rig.openedVideos().mid(videosBefore), QStringList{opened});
    QCOMPARE(replies(*page), QStringList{"DetectFaceLive_success"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A second check reuses the infrared video; it goes with the others when the service exits or
// 15 s after the page closed.
void LivenessTest::infraredVideoStaysOpenUntilReleased_data()
{
    QTest::addColumn<bool>("pageCloses");
    QTest::newRow("service exits") << false;
    QTest::newRow("page closes") << true;
}

void LivenessTest::infraredVideoStaysOpenUntilReleased()
{
    QFETCH(bool, pageCloses);
    CameraRig rig(threeCameras(), livenessResult(1));
    auto page = openLoadedPage(rig, "two");
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    const int devicesAfterFirst = traceCount(rig, "QuorlGlobal_CreateDevice");
    QVERIFY(page->call("get_actionType", {"DetectFaceLive"}));
    QCOMPARE(replies(*page), (QStringList{"DetectFaceLive_success", "DetectFaceLive_success"}));
    QCOMPARE(traceCount(rig, "QuorlGlobal_CreateDevice"), devicesAfterFirst);
    const QStringList videos = infraredVideos(rig);
    QCOMPARE(videos.size(), 1);
    QCOMPARE(livenessChecks(rig), (QStringList{"1/2 = 1", "1/2 = 1"}));
    QVERIFY(checkedImagesReleased(rig));
    const QString release = QStringLiteral("QuorlVideo_Release(%1) = 1").arg(videos.first());
    QVERIFY(!traceCalls(rig, {"QuorlVideo_Release"}).contains(release));

    if (pageCloses) {
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
        QVERIFY(QTest::qWaitFor([&] { return traceCalls(rig, {"QuorlVideo_Release"}).contains(release); }, 25000));
    }
    QVERIFY(rig.stop());
    QCOMPARE(traceCalls(rig, {"QuorlVideo_Release"}).count(release), 1);
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(LivenessTest)
#include "tst_liveness.moc"
