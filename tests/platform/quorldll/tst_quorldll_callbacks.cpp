// Callbacks of the camera library (liveness, video arrival) come from its own threads and stop
// with their source; the simulated readers really stop and release.
#include "CallbackLog.h"
#include "CameraFixture.h"

#include <QJsonArray>

#include <functional>
#include <map>
#include <thread>

using platformtest::Bench;
using platformtest::camera;
using platformtest::resolutions;

namespace {

// The face camera gets index 0 and the IR camera index 1, the indices LivenessPair opens. Changing
// the order here means changing it there too.
QJsonObject rigWithLiveness(const QJsonValue &liveness)
{
    const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{160, 120}});
    return {{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("face"), 2, QStringLiteral("#505050"), sizes),
                                                   camera(QStringLiteral("IR"), 3, QStringLiteral("#808080"), sizes)}},
            {QStringLiteral("liveness"), liveness}};
}

// The result is the value the callback is to receive, and delayMs is how long after the start the
// report comes.
QJsonObject liveness(int result, int delayMs)
{
    return {{QStringLiteral("result"), result}, {QStringLiteral("delayMs"), delayMs}};
}

// The visible and infrared videos with their views, as the liveness check takes them.
struct LivenessPair
{
    // Members are built in the order they are declared, so both videos are open before the views
    // are created.
    LivenessPair()
        : visibleView(QuorlGlobal_CreateView(1, 0, 0))
        , infraredView(QuorlGlobal_CreateView(2, 0, 0))
    {
    }
    // The body runs before the members are destroyed, so the views go first and the videos and
    // devices follow when the two OpenCamera members end.
    ~LivenessPair()
    {
        QuorlView_Release(visibleView);
        QuorlView_Release(infraredView);
    }
    // The log's address travels as the user pointer and is written from a library thread, so the
    // log must stay alive until the check is stopped.
    int start(CallbackLog &log)
    {
        return QuorlGlobal_StartDetectFaceLive(visible.video, visibleView, infrared.video, infraredView,
                                               CallbackLog::onValue, &log);
    }

    OpenCamera visible{0, QUORL_SUBTYPE_MJPG, 0};
    OpenCamera infrared{1, QUORL_SUBTYPE_MJPG, 0};
    QuorlView visibleView;
    QuorlView infraredView;
};

}  // namespace

class QuorlDllCallbacksTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    void livenessReportsFromALibraryThread()
    {
        bench().setRig(rigWithLiveness(liveness(1, 20)));
        LivenessPair pair;
        CallbackLog log;
        QCOMPARE(pair.start(log), 1);
        // The report arrives asynchronously, so the test has to wait for it before it reads the
        // first entry.
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.at(0).event.value, 1);
        QVERIFY(log.at(0).thread != std::this_thread::get_id());
        // The first stop ends a running check and answers 1; the second finds none running and
        // answers 0.
        QCOMPARE(QuorlGlobal_StopDetectFaceLive(), 1);
        QCOMPARE(QuorlGlobal_StopDetectFaceLive(), 0);
        // One result in the rig gives one report, not a stream of them.
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(bench().traceMatching(QStringLiteral("callback liveness\\(1, ptr\\)$")).size(), 1);
    }

    void livenessReportsEachRigChange()
    {
        bench().setRig(rigWithLiveness(liveness(2, 0)));
        LivenessPair pair;
        CallbackLog log;
        QCOMPARE(pair.start(log), 1);
        // The first report must be in before the rig changes. Otherwise the check might read just
        // the new rig, and the value 2 would never be seen.
        QVERIFY(log.waitFor(1));
        // The new rig replaces the file by renaming while the check is running; the library has to
        // notice this without a restart.
        bench().rewriteRig(rigWithLiveness(liveness(1, 0)), Bench::Rewrite::Rename);
        QVERIFY(log.waitFor(2));
        QCOMPARE(QuorlGlobal_StopDetectFaceLive(), 1);
        QCOMPARE(log.at(0).event.value, 2);
        QCOMPARE(log.at(1).event.value, 1);
    }

    void noLivenessReportAfterStop()
    {
        bench().setRig(rigWithLiveness(liveness(1, 50)));
        LivenessPair pair;
        CallbackLog log;
        QCOMPARE(pair.start(log), 1);
        // The stop comes at once, well within the 50 ms delay. It still answers 1, because the
        // check is running even though it has reported nothing.
        QCOMPARE(QuorlGlobal_StopDetectFaceLive(), 1);
        QTest::qWait(150);  // three times the scripted delay: a late report would have come
        QCOMPARE(log.size(), size_t(0));
    }

    void livenessNeedsLiveVideos()
    {
        expectErrorLines();
        bench().setRig(rigWithLiveness(liveness(1, 0)));
        LivenessPair pair;
        CallbackLog log;
        // Leaves a stale handle in the pair on purpose, so that start() passes a released video to
        // the library.
        QCOMPARE(QuorlVideo_Release(pair.infrared.video), 1);
        QCOMPARE(pair.start(log), 0);
        // Cleared so that the destructor of the pair does not release the same video again.
        pair.infrared.video = nullptr;
        QCOMPARE(
            bench().traceMatching(QStringLiteral("ERROR use after release: QuorlGlobal_StartDetectFaceLive")).size(),
            1);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR")).size(), 1);
    }

    void videoArrivalComesFromALibraryThread()
    {
        QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 2);
        CallbackLog log;
        // The video is created directly because OpenCamera passes no callback.
        QuorlVideo video =
            QuorlDevice_CreateVideo(device, 0, QUORL_SUBTYPE_MJPG, CallbackLog::onVideo, &log, 0, nullptr, 0, 2);
        QVERIFY(log.waitFor(1));
        // The callback may run before CreateVideo has returned, so its handle is compared here,
        // once both are known.
        QCOMPARE(log.at(0).event.video, video);
        QCOMPARE(log.at(0).event.value, 1);
        QVERIFY(log.at(0).thread != std::this_thread::get_id());
        QCOMPARE(QuorlVideo_Release(video), 1);
        QCOMPARE(QuorlDevice_Release(device), 1);
    }

    // Each row is a sequence of calls with their expected results; "fail:<name>" switches that
    // call's failure on in the rig. Every row ends with its reader released.
    void readersReallyStopAndRelease_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The first 0 is a start without initialisation, the second a start while one is already
        // running. After the explicit stop a new start works, and DeinitIdCard ends that one
        // itself, so the stop that follows answers 0.
        QTest::newRow("id card") << QStringList{
            "DiscernIdCard=0",     "InitIdCard=1",    "DiscernIdCard=1", "DiscernIdCard=0",     "StopIdCardDiscern=1",
            "StopIdCardDiscern=0", "DiscernIdCard=1", "DeinitIdCard=1",  "StopIdCardDiscern=0", "DeinitIdCard=0"};
        // Same pattern as the id card: no start before initialisation, no second start while one
        // runs, and shutting the reader down also stops it.
        QTest::newRow("magnetic card") << QStringList{"MagneticCardReaderStart=0", "InitMagneticCard=1",
                                                      "MagneticCardReaderStart=1", "MagneticCardReaderStart=0",
                                                      "MagneticCardReaderStop=1",  "MagneticCardReaderStop=0",
                                                      "MagneticCardReaderStart=1", "DeinitMagneticCard=1",
                                                      "MagneticCardReaderStop=0",  "DeinitMagneticCard=0"};
        // Feature and template are two separate requests that can run side by side. The feature is
        // stopped by its own call; the template is ended by DeinitBiokey, so its stop afterwards
        // answers 0.
        QTest::newRow("fingerprint") << QStringList{
            "GetBiokeyFeature=0",     "InitBiokey=1",           "GetBiokeyFeature=1", "GetBiokeyTemplate=1",
            "StopGetBiokeyFeature=1", "StopGetBiokeyFeature=0", "DeinitBiokey=1",     "StopGetBiokeyTemplate=0",
            "DeinitBiokey=0"};
        // Here the stop answers 1 as soon as the reader is initialised, although no recognition
        // was started.
        QTest::newRow("ocr") << QStringList{"StopOcrDiscern=0", "InitOcr=1",        "StopOcrDiscern=1",
                                            "DeinitOcr=1",      "StopOcrDiscern=0", "DeinitOcr=0"};
        QTest::newRow("hid buttons") << QStringList{"DeinitHidDev=0", "InitHidDev=1", "DeinitHidDev=1",
                                                    "DeinitHidDev=0"};
        // Motion detection belongs to a video and has no separate initialisation, so enabling and
        // disabling are the whole cycle.
        QTest::newRow("motion detection")
            << QStringList{"DisableMoveDetec=0", "EnableMoveDetec=1", "DisableMoveDetec=1", "DisableMoveDetec=0"};
        // A refused initialisation leaves nothing behind: the start and the shut-down both answer
        // 0, as if it had never been called.
        QTest::newRow("id card refused") << QStringList{"fail:QuorlGlobal_InitIdCard", "InitIdCard=0",
                                                        "DiscernIdCard=0", "DeinitIdCard=0"};
        // Just the start is refused here. The reader itself is initialised, so its shut-down must
        // still answer 1.
        QTest::newRow("discern refused") << QStringList{"fail:QuorlGlobal_DiscernIdCard", "InitIdCard=1",
                                                        "DiscernIdCard=0", "DeinitIdCard=1"};
        QTest::newRow("magnetic start refused")
            << QStringList{"fail:QuorlGlobal_MagneticCardReaderStart", "InitMagneticCard=1",
                           "MagneticCardReaderStart=0", "DeinitMagneticCard=1"};
        QTest::newRow("fingerprint refused")
            << QStringList{"fail:QuorlGlobal_InitBiokey", "InitBiokey=0", "GetBiokeyTemplate=0", "DeinitBiokey=0"};
        QTest::newRow("ocr refused") << QStringList{"fail:QuorlGlobal_InitOcr", "InitOcr=0", "DeinitOcr=0"};
        QTest::newRow("hid refused") << QStringList{"fail:QuorlGlobal_InitHidDev", "InitHidDev=0", "DeinitHidDev=0"};
        QTest::newRow("motion refused") << QStringList{"fail:QuorlVideo_EnableMoveDetec", "EnableMoveDetec=0",
                                                       "DisableMoveDetec=0"};
    }

    void readersReallyStopAndRelease()
    {
        QFETCH(QStringList, steps);
        // Opened before the steps run, so a rig set by a "fail:" step comes too late to affect the
        // opening. The motion detection calls are the ones that use this video.
        OpenCamera open(2, QUORL_SUBTYPE_MJPG, 0);
        CallbackLog log;
        // The keys leave out the library prefix, while "fail:" steps need the full function name.
        // The lambdas refer to the log and the camera of this test and must not outlive it.
        const std::map<QString, std::function<int()>> calls = {
            {"InitIdCard", [&] { return QuorlGlobal_InitIdCard(0, &log); }},
            {"DiscernIdCard", [&] { return QuorlGlobal_DiscernIdCard(CallbackLog::onValue, &log); }},
            {"StopIdCardDiscern", [] { return QuorlGlobal_StopIdCardDiscern(); }},
            {"DeinitIdCard", [] { return QuorlGlobal_DeinitIdCard(); }},
            {"InitMagneticCard", [] { return QuorlGlobal_InitMagneticCard(); }},
            {"MagneticCardReaderStart",
             [&] { return QuorlGlobal_MagneticCardReaderStart(CallbackLog::onValue, &log); }},
            {"MagneticCardReaderStop", [] { return QuorlGlobal_MagneticCardReaderStop(); }},
            {"DeinitMagneticCard", [] { return QuorlGlobal_DeinitMagneticCard(); }},
            {"InitBiokey", [&] { return QuorlGlobal_InitBiokey(CallbackLog::onValue, &log); }},
            {"GetBiokeyFeature", [&] { return QuorlGlobal_GetBiokeyFeature(CallbackLog::onValue, &log); }},
            {"StopGetBiokeyFeature", [] { return QuorlGlobal_StopGetBiokeyFeature(); }},
            {"GetBiokeyTemplate", [&] { return QuorlGlobal_GetBiokeyTemplate(CallbackLog::onValue, &log); }},
            {"StopGetBiokeyTemplate", [] { return QuorlGlobal_StopGetBiokeyTemplate(); }},
            {"DeinitBiokey", [] { return QuorlGlobal_DeinitBiokey(); }},
            {"InitOcr", [] { return QuorlGlobal_InitOcr(); }},
            {"StopOcrDiscern", [] { return QuorlGlobal_StopOcrDiscern(); }},
            {"DeinitOcr", [] { return QuorlGlobal_DeinitOcr(); }},
            {"InitHidDev", [&] { return QuorlGlobal_InitHidDev(CallbackLog::onValue, &log); }},
            {"DeinitHidDev", [] { return QuorlGlobal_DeinitHidDev(); }},
            {"EnableMoveDetec", [&] { return QuorlVideo_EnableMoveDetec(open.video, 0, CallbackLog::onVideo, &log); }},
            {"DisableMoveDetec", [&] { return QuorlVideo_DisableMoveDetec(open.video); }},
        };
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("fail:"))) {
                // Five characters are cut off, so "fail:QuorlGlobal_InitOcr" switches on the
                // failure of "QuorlGlobal_InitOcr". Such a step makes no call and has no result to
                // compare.
                bench().setRig({{QStringLiteral("fail"), QJsonObject{{step.mid(5), true}}}});
                continue;
            }
            const QString name = step.section(QLatin1Char('='), 0, 0);
            // Checked first because at() throws for a name that is not in the map; a mistyped step
            // is then reported with its text.
            QVERIFY2(calls.count(name), qPrintable(step));
            // "InitIdCard=1" splits into the name and the number 1. A number that cannot be read
            // counts as 0, so a mistyped result would pass for a refusal.
            QVERIFY2(calls.at(name)() == step.section(QLatin1Char('='), 1).toInt(), qPrintable(step));
        }
        // The simulated readers accept their callbacks but report nothing in these sequences. Nor
        // do the calls answered with 0 count as errors: the test announces no error lines, so
        // cleanup() would fail on one.
        QCOMPARE(log.size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(QuorlDllCallbacksTest)
#include "tst_quorldll_callbacks.moc"
