// An order recording that is stopped and released at nearly the same moment: the stop and the
// page close each want to upload it, and the one that comes while the other waits for its
// heartbeat must not send the recording a second time nor stop the order again.
#include "uploadcounter.h"

#include <QFileInfo>
#include <QTest>

namespace {

// The heartbeat's answer is held this long, so that the second step arrives while the first
// waits for it; well within the heartbeat's own wait of 4 s.
constexpr int heartbeatAnswerMs = 1500;
constexpr int callTimeoutMs = 30000;

}  // namespace

class UploadOnceTest : public QObject
{
    Q_OBJECT
private slots:
    void oneUploadAndOneStopPerRecording_data();
    void oneUploadAndOneStopPerRecording();
};

void UploadOnceTest::oneUploadAndOneStopPerRecording_data()
{
    QTest::addColumn<QString>("firstAction");
    // Empty: the page's socket drops instead.
    QTest::addColumn<QString>("secondAction");
    QTest::addColumn<QStringList>("endReplies");
    QTest::newRow("stop, then the page closes")
        << "stopPriRecord"
        << "closeSignal" << QStringList{"stopPriRecord", "uploadVideofiles_success"};
    QTest::newRow("stop, then the socket drops") << "stopPriRecord" << QString() << QStringList();
    QTest::newRow("page closes, then the stop") << "closeSignal"
                                                << "stopPriRecord" << QStringList{"uploadVideofiles_success"};
}

void UploadOnceTest::oneUploadAndOneStopPerRecording()
{
    QFETCH(QString, firstAction);
    QFETCH(QString, secondAction);
    QFETCH(QStringList, endReplies);
    UploadCounter counter;
    TerminalServer &server = counter.server;
    server.setAnswer(startOrderPath(), TerminalServer::json(R"({"code":0,"data":"U1"})"));
    server.setAnswer(pingPath(), TerminalServer::json(R"({"code":0})", heartbeatAnswerMs));
    QVERIFY(counter.open());
    const QString file = counter.orderFile("U1");
    QVERIFY(counter.action("startUploadVideoPri"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 4096, 10000);
    PageClient &page = *counter.page;
    page.clearSignals();

    const int first = page.invoke("get_actionType", {firstAction});
    QVERIFY(server.waitForRequests(pingPath(), 1));
    if (secondAction.isEmpty()) {
        page.abort();
        QVERIFY(server.waitForRequests(stopOrderPath(), 1));
    } else {
        const int second = page.invoke("get_actionType", {secondAction});
        QVERIFY(page.waitForResponse(first, callTimeoutMs));
        QVERIFY(page.waitForResponse(second, callTimeoutMs));
        QVERIFY(counter.waitForReply("uploadVideofiles_success"));
        QCOMPARE(replies(page), endReplies);
    }
    QVERIFY(counter.stopCleanly());

    const QList<RecordedRequest> requests = server.requests();
    QCOMPARE(requestLines(requests), QStringList({"POST " + startOrderPath(), "GET " + pingPath(),
                                                  "POST " + uploadPath(), "POST " + stopOrderPath()}));
    QVERIFY(uploadsFile(requests.at(2), file));
}

QTEST_MAIN(UploadOnceTest)
#include "tst_uploadonce.moc"
