// An order's start at the terminal service: how its answers are read, nothing sent without a
// terminal host, and no heartbeat sent at the exit.
#include "uploadcounter.h"

#include <QTest>

// Sends the page's start action to the service through an UploadCounter, whose scripted server
// plays the terminal service, then compares the replies the page got with the requests the server
// recorded. The data rows vary the start's answer, or whether that answer is still outstanding
// when the service is stopped. Answers are scripted before open(), and each test calls
// stopCleanly() and checks its result.
class TerminalStartTest : public QObject
{
    Q_OBJECT

private slots:
    void startAnswers_data();
    void startAnswers();
    void withoutTerminalHostNothingIsSent();
    void exitSendsNoHeartbeat_data();
    void exitSendsNoHeartbeat();
};

void TerminalStartTest::startAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expectedReplies");
    QTest::addColumn<int>("stopRequests");
    const QStringList failed{"uploadVideofiles_fail"};
    QTest::newRow("code 1") << QByteArray(R"({"code":1,"msg":"busy"})") << failed << 1;
    // Only a JSON number counts as a code, so the text "0" is refused although it reads as zero.
    QTest::newRow("code as text 0") << QByteArray(R"({"code":"0","data":"A1"})") << failed << 1;
    QTest::newRow("code missing") << QByteArray(R"({"data":"A1"})") << failed << 1;
    QTest::newRow("code a fraction") << QByteArray(R"({"code":0.5,"data":"A1"})") << failed << 1;
    QTest::newRow("order id missing") << QByteArray(R"({"code":0})") << failed << 1;
    QTest::newRow("order id a number") << QByteArray(R"({"code":0,"data":7})") << failed << 1;
    // The order id becomes part of the recording's file name, so an id with path separators could
    // lead out of the folder. The two evil.mp4 checks in startAnswers() belong to this row and the
    // next.
    QTest::newRow("order id a path") << QByteArray(R"({"code":0,"data":"../../evil"})") << failed << 1;
    QTest::newRow("order id absolute") << QByteArray(R"({"code":0,"data":"/tmp/evil"})") << failed << 1;
    // Without a JSON object at the top there is neither a fail reply nor a stop request, unlike
    // the rows above.
    QTest::newRow("no JSON") << QByteArray("Service Unavailable") << QStringList() << 0;
    QTest::newRow("JSON list") << QByteArray(R"([{"code":0,"data":"A1"}])") << QStringList() << 0;
}

// An answer that is not a success with a plain order id records nothing and leaves the camera
// free for the next start.
void TerminalStartTest::startAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expectedReplies);
    QFETCH(int, stopRequests);
    UploadCounter counter;
    // The queued answer serves the first start only; the second start gets the lasting answer set
    // below it.
    counter.server.queueAnswer(startOrderPath(), TerminalServer::json(answer));
    counter.server.setAnswer(startOrderPath(), orderA1);
    QVERIFY(counter.open());

    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(replies(*counter.page), expectedReplies);
    QCOMPARE(counter.server.requests(stopOrderPath()).size(), stopRequests);
    QVERIFY(!recordingStarted(counter.rig));
    QVERIFY(!QFileInfo::exists(counter.rig.service().homeDir() + "/evil.mp4"));
    QVERIFY(!QFileInfo::exists("/tmp/evil.mp4"));

    // Had the first start left the camera taken, this one would send no request and the total
    // would stay at 1.
    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(counter.server.requests(startOrderPath()).size(), 2);
    QCOMPARE(replies(*counter.page).last(), "startUploadVideoPri_success:" + counter.orderFile("A1"));
    QVERIFY(counter.stopCleanly());
}

void TerminalStartTest::withoutTerminalHostNothingIsSent()
{
    UploadCounter counter(false);
    QVERIFY(counter.open());
    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(replies(*counter.page), QStringList());
    QVERIFY(counter.action("uploadImagefiles"));
    QCOMPARE(replies(*counter.page).size(), 1);
    QVERIFY(replies(*counter.page).first().startsWith("savePhoto_success:"));
    QVERIFY(!recordingStarted(counter.rig));
    // Counted over all paths, so a heartbeat or an upload of the photo would fail here too.
    QCOMPARE(counter.server.requests().size(), 0);
    QVERIFY(counter.stopCleanly());
}

void TerminalStartTest::exitSendsNoHeartbeat_data()
{
    QTest::addColumn<bool>("startStillWaiting");
    QTest::newRow("order recording pending") << false;
    QTest::newRow("start still waiting for its order") << true;
}

// The exit does not wait for the terminal service after the event loop has ended.
void TerminalStartTest::exitSendsNoHeartbeat()
{
    QFETCH(bool, startStillWaiting);
    UploadCounter counter;
    counter.server.setAnswer(startOrderPath(),
                             TerminalServer::json(R"({"code":0,"data":"A1"})", startStillWaiting ? 3000 : 0));
    QVERIFY(counter.open());
    if (startStillWaiting) {
        // invoke() does not wait for the response, which would take 3 s here; waiting for the
        // request instead makes sure the stop falls within that wait.
        counter.page->invoke("get_actionType", {"startUploadVideoPri"});
        QVERIFY(counter.server.waitForRequests(startOrderPath(), 1));
    } else {
        QVERIFY(counter.action("startUploadVideoPri"));
    }
    QVERIFY(counter.stopCleanly());
    // Read after the service has stopped, so a request sent during the exit would be in the list
    // as well.
    QCOMPARE(requestLines(counter.server.requests()), QStringList{"POST " + startOrderPath()});
}

QTEST_MAIN(TerminalStartTest)
#include "tst_terminalstart.moc"
