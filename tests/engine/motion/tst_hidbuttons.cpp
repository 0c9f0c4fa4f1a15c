/*
 * Plays button presses into a simulated camera rig and checks which of them the running service
 * passes on to a page. A case opens a page, sends its commands through get_actionType and feeds
 * presses by rewriting the rig's description. The outcome is read from two sides: the replies the
 * page got, and the library calls and callbacks in the rig's trace. The rig is stopped before
 * traceErrors is compared, so the shutdown is covered too.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QTest>

// The camera device's buttons: "startHidDev" and "stopHidDev", the key codes that
// reach the page, and nothing after a stop or a closing page.
class HidButtonsTest : public QObject
{
    Q_OBJECT
private slots:
    void keysReachThePage_data();
    void keysReachThePage();
    void startRefused();
    void nothingAfterStop_data();
    void nothingAfterStop();
    void stopWithoutStart();
};

namespace {

QJsonObject presses(const QList<int> &keys, int seq)
{
    QJsonArray list;
    for (int key : keys)
        list.append(key);
    return {{"hidButtons", QJsonObject{{"keys", list}, {"seq", seq}}}};
}

// Counts callbacks the library made, including those for keys the service then drops.
int pressesDelivered(const CameraRig &rig)
{
    return rig.traceLines().filter(QStringLiteral("callback hidButton(")).size();
}

}  // namespace

void HidButtonsTest::keysReachThePage_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("positive keys") << QList<int>{3, 12} << QStringList{"hidDevCallback:3", "hidDevCallback:12"};
    QTest::newRow("zero and negative keys are dropped")
        << QList<int>{0, -1, 7, -300} << QStringList{"hidDevCallback:7"};
}

void HidButtonsTest::keysReachThePage()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, expected);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"startHidDev"}));
    QCOMPARE(replies(*page), QStringList{"startHidDev_success"});
    // Clears the start reply, so that the counts below hold key replies alone.
    page->clearSignals();

    rig.write(stillCameras(), presses(keys, 1));
    // Waits for the dropped keys too: the row 0, -1, 7, -300 needs four callbacks though one reply
    // follows.
    QTRY_COMPARE_WITH_TIMEOUT(pressesDelivered(rig), keys.size(), 5000);
    QVERIFY(page->waitForSignal("sendPrintInfo", expected.size()));
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(replies(*page).mid(0, expected.size()), expected);
    // The one extra reply is the version. A reply for a dropped key would make the list longer
    // than that.
    QCOMPARE(replies(*page).size(), expected.size() + 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void HidButtonsTest::startRefused()
{
    CameraRig rig(stillCameras(), {{"fail", QJsonObject{{"QuorlGlobal_InitHidDev", true}}}});
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"startHidDev"}));
    QCOMPARE(replies(*page), QStringList{"startHidDev_fail"});
    // Not started, so neither a stop nor the closing page deinitialises.
    QVERIFY(page->call("get_actionType", {"stopHidDev"}));
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitHidDev"}), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void HidButtonsTest::nothingAfterStop_data()
{
    QTest::addColumn<QString>("stop");
    QTest::newRow("stopHidDev") << "stopHidDev";
    QTest::newRow("closeSignal") << "closeSignal";
}

void HidButtonsTest::nothingAfterStop()
{
    QFETCH(QString, stop);

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);  // the previews read the rig while the buttons are stopped
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"startHidDev"}));
    rig.write(stillCameras(), presses({4}, 1));
    // The two signals are the start reply and key 4, so the press has arrived before the stop is
    // sent.
    QVERIFY(page->waitForSignal("sendPrintInfo", 2));

    QVERIFY(page->call("get_actionType", {stop}));
    // Compared without waiting: the release must be in the trace by the time the stopping call
    // returns.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitHidDev"}), QStringList{"QuorlGlobal_DeinitHidDev() = 1"});
    page->clearSignals();
    rig.write(stillCameras(), presses({5}, 2));
    // Without this wait the rig might not have seen key 5 yet, and the counts below would prove
    // nothing.
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    QCOMPARE(replies(*page).size(), 1);
    // Still key 4 alone: after the stop the library makes no callback for key 5.
    QCOMPARE(pressesDelivered(rig), 1);

    // The other stop path finds nothing left to release.
    QVERIFY(page->call("get_actionType", {stop == QLatin1String("closeSignal") ? "stopHidDev" : "closeSignal"}));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitHidDev"}).size(), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void HidButtonsTest::stopWithoutStart()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"stopHidDev"}));
    // A stop with nothing started is silent: the page gets neither a success nor a failure.
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitHidDev", "QuorlGlobal_DeinitHidDev"}), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(HidButtonsTest)
#include "tst_hidbuttons.moc"
