// A page that goes away without "closeSignal" (a closed tab, a reload, a crash) while an order
// records and both previews run: the service releases the order as "closeSignal" would, while
// preview frames keep coming, and stays up for the next page.
#include "uploadcounter.h"

#include <QFileInfo>
#include <QTest>

namespace {

constexpr int roundsPerMoment = 4;
// The heartbeat after the drop waits this long for its answer, so that preview frames arrive
// while the service waits.
constexpr int heartbeatAnswerMs = 200;
// Well within the start's own wait for an answer (4 s), and long enough for a loaded machine to
// see the page go before it comes.
constexpr int lateStartAnswerMs = 2000;
constexpr int callTimeoutMs = 60000;

QByteArray orderAnswer(const QString &orderId)
{
    return R"({"code":0,"data":")" + orderId.toLatin1() + "\"}";
}

int previewFrames(const PageClient &page)
{
    return page.signalCount(QStringLiteral("send_priImgData")) + page.signalCount(QStringLiteral("send_subImgData"));
}

}  // namespace

class PageGoneTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void droppedWhileAnOrderRecords_data();
    void droppedWhileAnOrderRecords();
    void aNewPageIsServed();
    void terminationEndsTheService();

private:
    bool serviceAlive() { return m_counter.rig.service().isRunning(); }

    UploadCounter m_counter;
    int m_orders = 0;
};

void PageGoneTest::initTestCase()
{
    QVERIFY(m_counter.rig.start());
    m_counter.server.setAnswer(pingPath(), TerminalServer::json(R"({"code":0})", heartbeatAnswerMs));
}

void PageGoneTest::droppedWhileAnOrderRecords_data()
{
    QTest::addColumn<int>("framesBeforeDrop");
    QTest::addColumn<bool>("callInFlight");
    // Above 0: the start's answer comes this late, and the page goes while the start waits for it;
    // the order is then given back unrecorded, as after a "closeSignal" during the wait. The page's
    // own call waits in a local event loop while its connection is torn down.
    QTest::addColumn<int>("startAnswerMs");
    QTest::newRow("at the start's reply") << 0 << false << 0;
    QTest::newRow("after a preview frame") << 1 << false << 0;
    QTest::newRow("after frames of both cameras") << 4 << false << 0;
    QTest::newRow("with a call in flight") << 2 << true << 0;
    QTest::newRow("while the start waits for its order") << 0 << false << lateStartAnswerMs;
}

// Each round: a new page opens an order, its socket drops at the row's moment, and the terminal
// service gets the heartbeat, the recording byte for byte and the stop; or, when the page went
// before the order was open, the stop alone.
void PageGoneTest::droppedWhileAnOrderRecords()
{
    QFETCH(int, framesBeforeDrop);
    QFETCH(bool, callInFlight);
    QFETCH(int, startAnswerMs);
    TerminalServer &server = m_counter.server;
    for (int round = 0; round < roundsPerMoment; ++round) {
        const QString orderId = QStringLiteral("P%1").arg(++m_orders);
        const QString file = m_counter.orderFile(orderId);
        server.queueAnswer(startOrderPath(), TerminalServer::json(orderAnswer(orderId), startAnswerMs));
        server.clearRequests();
        std::unique_ptr<PageClient> page = m_counter.rig.openPage();
        QVERIFY(page);
        QVERIFY(page->call(QStringLiteral("html_loaded"), {QStringLiteral("two")}));
        page->clearSignals();
        const int start = page->invoke(QStringLiteral("get_actionType"), {QStringLiteral("startUploadVideoPri")});
        if (startAnswerMs > 0) {
            QVERIFY(server.waitForRequests(startOrderPath(), 1));
        } else {
            QVERIFY(page->waitForResponse(start, callTimeoutMs));
            QCOMPARE(replies(*page), QStringList({"priRecord_start", "startUploadVideoPri_success:" + file}));
            QVERIFY(page->waitFor([&] { return previewFrames(*page) >= framesBeforeDrop; }));
        }
        if (callInFlight)
            page->invoke(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")});
        page->abort();
        page.reset();

        QTRY_VERIFY_WITH_TIMEOUT(!serviceAlive() || !server.requests(stopOrderPath()).isEmpty(), 30000);
        QVERIFY2(serviceAlive(), qPrintable(QStringLiteral("the service ended in round %1").arg(round)));
        const QList<RecordedRequest> requests = server.requests();
        const QStringList givenBack{"POST " + startOrderPath(), "POST " + stopOrderPath()};
        if (startAnswerMs > 0 && requestLines(requests) == givenBack) {
            QVERIFY(!QFileInfo::exists(file));
            continue;
        }
        // A loaded machine may see the page go only once the late start has opened the order.
        QCOMPARE(requestLines(requests), QStringList({"POST " + startOrderPath(), "GET " + pingPath(),
                                                      "POST " + uploadPath(), "POST " + stopOrderPath()}));
        QVERIFY(uploadsFile(requests.at(2), file));
    }
}

void PageGoneTest::aNewPageIsServed()
{
    std::unique_ptr<PageClient> page = m_counter.rig.openPage();
    QVERIFY(page);
    QVERIFY(page->call(QStringLiteral("html_loaded"), {QStringLiteral("two")}));
    page->clearSignals();
    QVERIFY(page->waitForSignal(QStringLiteral("send_priImgData")));
    QVERIFY(page->waitForSignal(QStringLiteral("send_subImgData")));
    QVERIFY(page->call(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")}));
    QCOMPARE(replies(*page).size(), 1);
}

void PageGoneTest::terminationEndsTheService()
{
    QVERIFY(m_counter.stopCleanly());
}

QTEST_MAIN(PageGoneTest)
#include "tst_pagegone.moc"
