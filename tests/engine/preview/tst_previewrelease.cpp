#include "livevideo.h"

#include <QTest>

// Live videos released: a closed video forgets its camera, and everything goes 15 s after the
// page closed.

class PreviewReleaseTest : public QObject
{
    Q_OBJECT

private slots:
    void closingAVideoForgetsItsCamera_data();
    void closingAVideoForgetsItsCamera();
    void closeTimerReleasesEverything();
};

void PreviewReleaseTest::closingAVideoForgetsItsCamera_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("camera");
    QTest::newRow("primary") << "closePriVideo"
                             << "primaryDev_:"
                             << "视频设备1";
    QTest::newRow("secondary") << "closeSubVideo"
                               << "subDev_:"
                               << "视频设备2";
}

void PreviewReleaseTest::closingAVideoForgetsItsCamera()
{
    QFETCH(QString, action);
    QFETCH(QString, side);
    QFETCH(QString, camera);

    CameraRig rig(lightCameras());
    QVERIFY(rig.start());
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QVERIFY(page->waitForSignal(priFrames));
    QVERIFY(page->waitForSignal(subFrames));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {action}));
    QCOMPARE(replies(*page), QStringList());
    const QStringList closing = rig.traceFrom(QStringLiteral("视频关闭"));
    QVERIFY(closing.value(0).contains(QStringLiteral("QuorlView_SetText")));
    QCOMPARE(closing.filter(QStringLiteral("QuorlVideo_Release(")).size(), 1);
    QCOMPARE(closing.filter(QStringLiteral("QuorlDevice_Release(")).size(), 1);

    // The media types and resolutions went with the camera ...
    const int videosBefore = rig.openedVideos().size();
    QVERIFY(page->call("devChanged", {side + QStringLiteral("MJPG")}));
    QCOMPARE(rig.openedVideos().size(), videosBefore);
    // ... and so did its index, so the page can open it again.
    QVERIFY(page->call("devChanged", {side + camera}));
    QCOMPARE(rig.openedVideos().size(), videosBefore + 1);
    QVERIFY(page->waitForSignal(action == QLatin1String("closePriVideo") ? priFrames : subFrames));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// 15 s after the page closed everything goes, the liveness detection before the videos it watches;
// the next page load finds the cameras anew.
void PreviewReleaseTest::closeTimerReleasesEverything()
{
    CameraRig rig({primaryCamera(), secondaryCamera(), infraredCamera()});
    QVERIFY(rig.start());
    QStringList firstLoad;
    {
        auto page = rig.openPage();
        QVERIFY(page);
        QVERIFY(page->call("html_loaded", {"two"}));
        firstLoad = replies(*page);
        QVERIFY(page->call("get_actionType", {"startLive"}));
        QVERIFY(page->call("get_actionType", {"closeSignal"}));
    }
    QVERIFY(
        QTest::qWaitFor([&] { return rig.service().logText().contains(QStringLiteral("on_timerout:start")); }, 25000));

    // The release has run to its end before the page load is handled.
    auto page = rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call("html_loaded", {"two"}));
    QCOMPARE(replies(*page), firstLoad);
    QVERIFY(!rig.traceFrom(QStringLiteral("网页关闭")).isEmpty());
    QVERIFY(livenessStoppedBeforeItsVideoWent(rig.traceLines()));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(PreviewReleaseTest)
#include "tst_previewrelease.moc"
