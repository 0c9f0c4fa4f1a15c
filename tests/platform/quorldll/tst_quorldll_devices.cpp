// Devices, media types, resolutions, views and camera controls of the camera library, the rig that
// drives them, and the rig's failure switches.
#include "CameraFixture.h"

#include <QJsonArray>

#include <functional>

using platformtest::Bench;
using platformtest::camera;
using platformtest::resolutions;

namespace {

using Sizes = QList<QSize>;

// A null name from the library becomes a null QString, so an index without a camera can be asked
// for without a crash. QString::fromUtf16 copies the text, and the library's pointer is not
// released here.
QString friendlyName(int index)
{
    const char16_t *name = QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, index);
    return name ? QString::fromUtf16(name) : QString();
}

// Keeps the library's own index order, so comparing the result with an expected list checks the
// order of the sizes as well as their values. A count of 0 gives an empty list.
Sizes listedResolutions(QuorlDevice device, int subtype)
{
    Sizes sizes;
    const int count = QuorlDevice_GetResolutionCountEx(device, subtype);
    for (int i = 0; i < count; ++i)
        sizes.append(QSize(QuorlDevice_GetResolutionWidthEx(device, subtype, i),
                           QuorlDevice_GetResolutionHeightEx(device, subtype, i)));
    return sizes;
}

// Operations the rig can make fail, tried on one camera; true when the call succeeded.
using Attempt = std::function<bool(int camera)>;

// Opens the camera with its first MJPG size and runs the step on it. A camera that gives no video
// counts as a failure and the step is not run. The OpenCamera object stays in scope until the step
// has returned.
bool withVideo(int camera, const std::function<bool(OpenCamera &)> &step)
{
    OpenCamera open(camera, QUORL_SUBTYPE_MJPG, 0);
    return open.video && step(open);
}

// Builds on withVideo: grabs one image from the open video and hands it to the step. A camera that
// does not open, a null image and a step that returns false all give false.
bool withImage(int camera, const std::function<bool(QuorlImage)> &step)
{
    return withVideo(camera, [&](OpenCamera &open) {
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        // The result is stored before the release because the step still needs the image. A null
        // image skips the step but is passed to the release call all the same.
        const bool ok = image && step(image);
        QuorlImage_Release(image);
        return ok;
    });
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry an Attempt in a QVariant. The macro specialises a Qt
// template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Attempt)

class QuorlDllDevicesTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // These rows describe the rig that is in force when a test sets none. The subtypes value adds
    // up 1 for YUY2 and 2 for MJPG: the first two cameras list sizes for both and expect 3.
    void builtInRigListsThreeCameras_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subtypes");
        QTest::addColumn<Sizes>("mjpg");
        QTest::addColumn<Sizes>("yuy2");
        QTest::newRow("primary") << 0 << QStringLiteral("USB视频设备 A") << 1 << 3
                                 << Sizes{{2592, 1944}, {1920, 1080}, {1280, 720}, {640, 480}}
                                 << Sizes{{640, 480}, {1280, 720}};
        QTest::newRow("secondary") << 1 << QStringLiteral("USB视频设备 B") << 2 << 3
                                   << Sizes{{1920, 1080}, {1280, 960}, {640, 480}} << Sizes{{640, 480}};
        // With MJPG sizes alone the subtypes value is 2, and asking for YUY2 sizes has to give an
        // empty list.
        QTest::newRow("infrared") << 2 << QStringLiteral("USB视频设备 IR") << 3 << 2 << Sizes{{640, 480}} << Sizes{};
    }

    // The type is asked twice, by index and through the device handle, and both answers must
    // agree. The camera count is checked again in each row.
    void builtInRigListsThreeCameras()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, subtypes);
        QFETCH(Sizes, mjpg);
        QFETCH(Sizes, yuy2);
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 3);
        QCOMPARE(friendlyName(index), name);
        QCOMPARE(QuorlGlobal_GetQuorlType(QUORL_DEVICE_CLASS_VIDEO, index), type);
        QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, index);
        QVERIFY(device);
        QCOMPARE(QuorlDevice_GetQuorlType(device), type);
        QCOMPARE(QuorlDevice_GetSubtype(device), subtypes);
        QCOMPARE(listedResolutions(device, QUORL_SUBTYPE_MJPG), mjpg);
        QCOMPARE(listedResolutions(device, QUORL_SUBTYPE_YUY2), yuy2);
        QCOMPARE(QuorlDevice_Release(device), 1);
    }

    // Replaces the built-in cameras with two unusual ones: one without MJPG, and one that
    // announces MJPG but has no size for it.
    void scriptedRigDescribesTheCameras()
    {
        QJsonObject yuy2Only = camera(QStringLiteral("视频设备"), 2, QStringLiteral("#102030"),
                                      resolutions(QStringLiteral("YUY2"), {{320, 240}, {160, 120}}));
        QJsonObject offersMjpgWithoutSizes =
            camera(QStringLiteral("Doc"), 1, QStringLiteral("#405060"), resolutions(QStringLiteral("YUY2"), {}));
        // Overrides the announced media types only. The camera then claims 3, both types, while
        // its resolutions hold nothing but an empty YUY2 list.
        offersMjpgWithoutSizes[QStringLiteral("subtypes")] = 3;
        bench().setRig({{QStringLiteral("cameras"), QJsonArray{yuy2Only, offersMjpgWithoutSizes}}});

        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 2);
        QCOMPARE(friendlyName(0), QStringLiteral("视频设备"));
        // With two cameras the valid indexes are 0 and 1. Index 2 is the first one past the end
        // and gives a null name and type 0; a device for index -1 is refused too.
        QVERIFY(!QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, 2));
        QCOMPARE(QuorlGlobal_GetQuorlType(QUORL_DEVICE_CLASS_VIDEO, 2), 0);
        QVERIFY(!QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, -1));

        // Resolution index 1 picks the second YUY2 size, so the video must report 160 by 120 and
        // not the 320 by 240 listed first.
        OpenCamera first(0, QUORL_SUBTYPE_YUY2, 1);
        QCOMPARE(QuorlDevice_GetSubtype(first.device), 1);
        QCOMPARE(listedResolutions(first.device, QUORL_SUBTYPE_YUY2), (Sizes{{320, 240}, {160, 120}}));
        QCOMPARE(listedResolutions(first.device, QUORL_SUBTYPE_MJPG), Sizes{});
        QCOMPARE(QuorlVideo_GetWidth(first.video), 160);
        QCOMPARE(QuorlVideo_GetHeight(first.video), 120);
        // Two refusals on a working device: a media type the camera does not offer, then a YUY2
        // index of 2 where the list ends at 1.
        QVERIFY(!QuorlDevice_CreateVideo(first.device, 0, QUORL_SUBTYPE_MJPG, nullptr, nullptr, 0, nullptr, 0, 2));
        QVERIFY(!QuorlDevice_CreateVideo(first.device, 2, QUORL_SUBTYPE_YUY2, nullptr, nullptr, 0, nullptr, 0, 2));

        // The announced type alone is not enough to open a video. The MJPG count is 0, so even
        // index 0 is out of range and the video stays null.
        OpenCamera second(1, QUORL_SUBTYPE_MJPG, 0);
        QCOMPARE(QuorlDevice_GetSubtype(second.device), 3);
        QCOMPARE(QuorlDevice_GetResolutionCountEx(second.device, QUORL_SUBTYPE_MJPG), 0);
        QVERIFY(!second.video);
    }

    // Takes the library back to its uninitialised state, tries calls that need it, and then
    // initialises it again to show that the same process can go on.
    void callsBeforeInitFail()
    {
        // The calls below write ERROR lines to the trace on purpose, so this comes before the
        // first of them.
        expectErrorLines();
        QuorlGlobal_DeinitDevs();
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 0);
        QVERIFY(!QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 0));
        QVERIFY(!QuorlGlobal_CreateView(1, 0, 0));
        // Exactly one line is expected because the device count was asked once while
        // uninitialised. The count asked after the new initialisation must not add another.
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR not initialised: QuorlGlobal_GetDevCount$")).size(), 1);
        QCOMPARE(QuorlGlobal_InitDevs(0, nullptr), 1);
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 3);
    }

    // A rename puts a new file in the old one's place, while a rewrite in place keeps the file and
    // changes its content. The library has to notice both.
    void rigChangeIsSeenByRunningProcess_data()
    {
        QTest::addColumn<Bench::Rewrite>("how");
        QTest::newRow("renamed over") << Bench::Rewrite::Rename;
        QTest::newRow("rewritten in place") << Bench::Rewrite::InPlace;
    }

    // The rig file changes while a video is open. The library must load the new rig without a new
    // initialisation, and the open video must show the changed camera.
    void rigChangeIsSeenByRunningProcess()
    {
        QFETCH(Bench::Rewrite, how);
        const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{320, 240}});
        const QJsonObject red = camera(QStringLiteral("cam"), 1, QStringLiteral("#c00000"), sizes);
        const QJsonObject blue = camera(QStringLiteral("cam"), 1, QStringLiteral("#0000c0"), sizes);
        bench().setRig({{QStringLiteral("cameras"), QJsonArray{red}}});
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 0);
        QVERIFY(platformtest::near(platformtest::backgroundOf(open.grab()), qRgb(0xc0, 0, 0)));

        // Blue takes index 0 and red moves to index 1, so the video opened on camera 0 has to turn
        // from red to blue. The second camera makes the change visible in the device count.
        bench().rewriteRig({{QStringLiteral("cameras"), QJsonArray{blue, red}}}, how);
        // The change may be noticed with a delay, so the count is polled for up to 3000 ms. The
        // next grab relies on this wait, as before it the old red frame could still come.
        QTRY_COMPARE_WITH_TIMEOUT(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 2, 3000);
        QVERIFY(platformtest::near(platformtest::backgroundOf(open.grab()), qRgb(0, 0, 0xc0)));
        // The polling may ask for the count many times, yet the new rig must be loaded once and
        // not again on each call.
        QCOMPARE(bench().traceMatching(QStringLiteral("rig: loaded .*\\(2 cameras\\)")).size(), 1);
    }

    // Two kinds of bad rig are told apart: a file with faulty content leaves the last good rig
    // working, while a path that cannot be read leaves no cameras at all.
    void brokenRigKeepsTheRigInForce()
    {
        expectErrorLines();
        bench().setRig(
            {{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("one"), 1, QStringLiteral("#101010"),
                                                           resolutions(QStringLiteral("MJPG"), {{64, 48}}))}}});
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 1);

        // Writes straight to the file that QUORL_RIG names. The text is well-formed JSON; what the
        // library rejects is the colour, as the error pattern below shows by naming
        // cameras[0].color.
        QFile file(QString::fromUtf8(qgetenv("QUORL_RIG")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"cameras\": [ {\"color\": \"blue\"} ]}");
        file.close();
        const auto rigErrorSeen = [this] {
            QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO);  // the rig is read again by calls that need it
            return !bench().traceMatching(QStringLiteral("rig: error .*cameras\\[0\\]\\.color")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(rigErrorSeen(), 3000);
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 1);

        // Points the running process to a path where no file exists. The very next call must
        // answer 0, without polling, and this failure is traced once.
        qputenv("QUORL_RIG", bench().path(QStringLiteral("missing.json")).toUtf8());
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 0);
        QCOMPARE(bench().traceMatching(QStringLiteral("rig: error .*missing.json: cannot be read")).size(), 1);
    }

    // Checks views through the trace: after a fixed series of calls, the arguments and results
    // written there are compared with patterns.
    void viewsRecordWhatTheyAreTold()
    {
        // Index 3 is the last MJPG size of the built-in primary camera, 640 by 480.
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        QuorlView view = QuorlGlobal_CreateView(4242, 0, 0);
        QVERIFY(view);
        QCOMPARE(QuorlView_SetText(view, u"网页关闭", 0xffffff), 1);
        // The pointer is passed so that the trace has one to show. It appears there as the word
        // ptr, not as an address, which keeps the pattern the same from run to run.
        QCOMPARE(QuorlView_SelectVideo(view, open.video, 0, this), 1);
        QuorlRect rect = QuorlGlobal_CreateRect(664, 396, 590, 288);
        QCOMPARE(QuorlView_SetState(view, QUORL_VIEW_STATE_SELECT), 1);
        // The rectangle is released right after this call. The trace line has to hold its four
        // numbers, not just its handle.
        QCOMPARE(QuorlView_SetSelectedRect(view, rect), 1);
        QCOMPARE(QuorlRect_Release(rect), 1);
        QCOMPARE(QuorlView_Release(view), 1);

        // Handle numbers are matched as digits because their values do not matter here. The
        // closing dollar sign ties each pattern to the end of the line, so the result 1 is checked
        // too.
        const QStringList expected = {
            QStringLiteral("QuorlGlobal_CreateView\\(4242, 0, 0\\) = view#\\d+$"),
            QStringLiteral("QuorlView_SetText\\(view#\\d+, \"网页关闭\", 0xffffff\\) = 1$"),
            QStringLiteral("QuorlView_SelectVideo\\(view#\\d+, video#\\d+, 0, ptr\\) = 1$"),
            QStringLiteral("QuorlView_SetState\\(view#\\d+, 2\\) = 1$"),
            QStringLiteral("QuorlView_SetSelectedRect\\(view#\\d+, rect#\\d+ \\(664, 396, 590, 288\\)\\) = 1$"),
        };
        // One match per pattern is required, so a call that is missing and a call traced twice
        // both fail. The message names the pattern concerned.
        for (const QString &line : expected)
            QVERIFY2(bench().traceMatching(line).size() == 1, qPrintable(line));
    }

    // Control values belong to the camera, not to the device handle: what is set through one
    // handle is read back through a later one.
    void cameraControlsKeepTheirValues()
    {
        QJsonObject controlled = camera(QStringLiteral("cam"), 1, QStringLiteral("#202020"),
                                        resolutions(QStringLiteral("MJPG"), {{64, 48}}));
        // The key is the number of the control, given as text in the JSON. Control 10 runs from -5
        // to 20 in steps of 5 and starts at 15.
        controlled[QStringLiteral("controls")] =
            QJsonObject{{QStringLiteral("10"), QJsonObject{{QStringLiteral("min"), -5},
                                                           {QStringLiteral("max"), 20},
                                                           {QStringLiteral("step"), 5},
                                                           {QStringLiteral("value"), 15}}}};
        bench().setRig({{QStringLiteral("cameras"), QJsonArray{controlled}}});
        QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 0);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_MIN), -5);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_MAX), 20);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_STEP), 5);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_CURRENT), 15);
        // Control 11 is not described in the rig, and its maximum is then 100.
        QCOMPARE(QuorlDevice_GetCameraControl(device, 11, QUORL_CONTROL_QUERY_MAX), 100);
        // The limit itself is accepted, as 20 equals the maximum. 25 lies above it and is refused
        // with 0, and the value stays at 20.
        QCOMPARE(QuorlDevice_SetCameraControl(device, 10, 20, 0), 1);
        QCOMPARE(QuorlDevice_SetCameraControl(device, 10, 25, 0), 0);
        QCOMPARE(QuorlDevice_ShowProperty(device, 0), 1);
        QCOMPARE(QuorlDevice_Release(device), 1);

        // A new handle to the same camera finds the 20 set before as its current value, while the
        // default is still the 15 from the rig.
        device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 0);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_CURRENT), 20);
        QCOMPARE(QuorlDevice_GetCameraControl(device, 10, QUORL_CONTROL_QUERY_DEFAULT), 15);
        QCOMPARE(QuorlDevice_Release(device), 1);
        QCOMPARE(bench().traceMatching(QStringLiteral("QuorlDevice_ShowProperty\\(device#\\d+, 0\\) = 1$")).size(), 1);
    }

    // Each switch fails its call for the cameras it names, and only for them; a switch without
    // cameras fails every call.
    void failureSwitchesFailTheirCalls_data()
    {
        // The function name doubles as the key in the rig's fail object. The perCamera flag tells
        // whether the switch takes a list of cameras, and attempt makes the call under test.
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("perCamera");
        QTest::addColumn<Attempt>("attempt");
        QTest::newRow("init") << "QuorlGlobal_InitDevs" << false
                              << Attempt([](int) { return QuorlGlobal_InitDevs(0, nullptr) != 0; });
        QTest::newRow("face detection") << "QuorlGlobal_InitFaceDetect" << false
                                        << Attempt([](int) { return QuorlGlobal_InitFaceDetect() != 0; });
        // The release also runs when no device was made. Afterwards the pointer is only compared
        // with null, not used.
        QTest::newRow("device") << "QuorlGlobal_CreateDevice" << true << Attempt([](int camera) {
            QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, camera);
            QuorlDevice_Release(device);
            return device != nullptr;
        });
        // The step has nothing to do here, because withVideo itself makes the call under test and
        // reports a missing video as failure.
        QTest::newRow("video") << "QuorlDevice_CreateVideo" << true << Attempt([](int camera) {
            return withVideo(camera, [](OpenCamera &) { return true; });
        });
        QTest::newRow("view") << "QuorlGlobal_CreateView" << false << Attempt([](int) {
            QuorlView view = QuorlGlobal_CreateView(1, 0, 0);
            QuorlView_Release(view);
            return view != nullptr;
        });
        QTest::newRow("view binding") << "QuorlView_SelectVideo" << true << Attempt([](int camera) {
            return withVideo(camera, [](OpenCamera &open) {
                QuorlView view = QuorlGlobal_CreateView(1, 0, 0);
                const bool bound = QuorlView_SelectVideo(view, open.video, 0, nullptr) != 0;
                QuorlView_Release(view);
                return bound;
            });
        });
        QTest::newRow("grab") << "QuorlVideo_CreateImage" << true
                              << Attempt([](int camera) { return withImage(camera, [](QuorlImage) { return true; }); });
        // The string goes back to the library before the return, and the comparison afterwards
        // looks at the pointer alone, not at the text.
        QTest::newRow("base64") << "QuorlImage_GetBase64" << true << Attempt([](int camera) {
            return withImage(camera, [](QuorlImage image) {
                char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0);
                QuorlGlobal_DestroyString(text);
                return text != nullptr;
            });
        });
        // The picture is written beside the trace file, under its name with .jpg added. The path
        // needs a variable of its own because utf16() returns a pointer into that string.
        QTest::newRow("save") << "QuorlImage_Save" << true << Attempt([](int camera) {
            return withImage(camera, [](QuorlImage image) {
                const QString path = QString::fromUtf8(qgetenv("QUORL_TRACE")) + QStringLiteral(".jpg");
                return QuorlImage_Save(image, reinterpret_cast<const char16_t *>(path.utf16()), 0) != 0;
            });
        });
        QTest::newRow("gray") << "QuorlVideo_EnableGray" << true << Attempt([](int camera) {
            return withVideo(camera, [](OpenCamera &open) { return QuorlVideo_EnableGray(open.video) != 0; });
        });
        QTest::newRow("threshold") << "QuorlVideo_EnableAdaptiveThreshold" << true << Attempt([](int camera) {
            return withVideo(camera,
                             [](OpenCamera &open) { return QuorlVideo_EnableAdaptiveThreshold(open.video, 50) != 0; });
        });
        QTest::newRow("reverse") << "QuorlVideo_EnableReverse" << true << Attempt([](int camera) {
            return withVideo(camera, [](OpenCamera &open) { return QuorlVideo_EnableReverse(open.video) != 0; });
        });
        // One video and one view serve for both pairs of arguments. Detection is stopped whether
        // or not it started, and before the view given to it is released.
        QTest::newRow("liveness") << "QuorlGlobal_StartDetectFaceLive" << true << Attempt([](int camera) {
            return withVideo(camera, [](OpenCamera &open) {
                QuorlView view = QuorlGlobal_CreateView(1, 0, 0);
                const bool started = QuorlGlobal_StartDetectFaceLive(
                                         open.video, view, open.video, view, [](int, void *) {}, nullptr)
                                     != 0;
                QuorlGlobal_StopDetectFaceLive();
                QuorlView_Release(view);
                return started;
            });
        });
    }

    // Runs the attempt under three rigs: switch off, switch on, switch off again. The first run
    // shows that the call works at all, so the failure in the second comes from the switch.
    void failureSwitchesFailTheirCalls()
    {
        QFETCH(QString, function);
        QFETCH(bool, perCamera);
        QFETCH(Attempt, attempt);
        const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{64, 48}});
        const QJsonArray cameras{camera(QStringLiteral("a"), 1, QStringLiteral("#300000"), sizes),
                                 camera(QStringLiteral("b"), 2, QStringLiteral("#003000"), sizes)};
        // The cameras are the same in each of the rigs, so nothing but the value of the switch
        // differs between the runs.
        const auto rigFailing = [&](const QJsonValue &which) {
            return QJsonObject{{QStringLiteral("cameras"), cameras},
                               {QStringLiteral("fail"), QJsonObject{{function, which}}}};
        };
        bench().setRig(rigFailing(false));
        QVERIFY(attempt(1));
        // A per-camera switch gets the list [1], which names the second camera; the others get
        // plain true.
        bench().setRig(rigFailing(perCamera ? QJsonValue(QJsonArray{1}) : QJsonValue(true)));
        QVERIFY(!attempt(1));
        // One comparison covers both kinds. A list naming camera 1 must leave camera 0 working, so
        // true is expected; a switch for every call must fail camera 0 as well, so false is.
        QCOMPARE(attempt(0), perCamera);
        // Turning the switch off must bring the call back, so an earlier failure may leave nothing
        // behind that blocks it.
        bench().setRig(rigFailing(false));
        QVERIFY(attempt(1));
    }
};

// Gives the test a QCoreApplication, so it runs without a display. The class with Q_OBJECT is
// defined in a .cpp, which is why its moc output is included below.
QTEST_GUILESS_MAIN(QuorlDllDevicesTest)
#include "tst_quorldll_devices.moc"
