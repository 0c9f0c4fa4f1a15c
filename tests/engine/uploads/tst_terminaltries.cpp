// The terminal service's calls tried again, and what the page can do while an order's start waits
// for its answer: a second start, a page close.
#include "uploadcounter.h"

#include <QTest>

namespace {

// Opens the counter on a terminal service that answers the start after 1.5 s, starts the primary
// order recording and sends the page's `action` while the start waits; true once both answered.
bool actionWhileTheStartWaits(UploadCounter &counter, const QString &action)
{
    counter.server.setAnswer(startOrderPath(), TerminalServer::json(R"({"code":0,"data":"A1"})", 1500));
    if (!counter.open())
        return false;
    PageClient &page = *counter.page;
    const int start = page.invoke("get_actionType", {"startUploadVideoPri"});
    if (!counter.server.waitForRequests(startOrderPath(), 1))
        return false;
    const int other = page.invoke("get_actionType", {action});
    return page.waitForResponse(start, 30000) && page.waitForResponse(other, 30000);
}

}  // namespace

using Answer = TerminalServer::Answer;

Q_DECLARE_METATYPE(TerminalServer::Answer)

class TerminalTriesTest : public QObject
{
    Q_OBJECT

private slots:
    void startTries_data();
    void startTries();
    void everyTryPostsTheSameForm_data();
    void everyTryPostsTheSameForm();
    void aSecondStartWhileWaitingIsRefused();
    void aPageCloseDuringTheWaitIsNotUndone();
};

void TerminalTriesTest::startTries_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<int>("startRequests");
    QTest::addColumn<bool>("started");
    QTest::newRow("two network failures")
        << QList<Answer>{TerminalServer::dropped(), TerminalServer::dropped()} << 2 << false;
    QTest::newRow("a failure, then the answer") << QList<Answer>{TerminalServer::dropped(), orderA1} << 2 << true;
    QTest::newRow("a try that runs out ends the tries")
        << QList<Answer>{TerminalServer::json(R"({"code":0,"data":"A1"})", 6000)} << 1 << false;
    QTest::newRow("an empty answer") << QList<Answer>{TerminalServer::json("")} << 1 << false;
}

void TerminalTriesTest::startTries()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(int, startRequests);
    QFETCH(bool, started);
    UploadCounter counter;
    for (const Answer &answer : answers)
        counter.server.queueAnswer(startOrderPath(), answer);
    QVERIFY(counter.open());

    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(counter.server.requests(startOrderPath()).size(), startRequests);
    const QStringList expected =
        started ? QStringList{"priRecord_start", "startUploadVideoPri_success:" + counter.orderFile("A1")}
                : QStringList();
    QCOMPARE(replies(*counter.page), expected);
    QCOMPARE(recordingStarted(counter.rig), started);
    QVERIFY(counter.server.requests(stopOrderPath()).isEmpty());
    QVERIFY(counter.stopCleanly());
}

void TerminalTriesTest::everyTryPostsTheSameForm_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("tries");
    QTest::newRow("start, answered on the last try") << startOrderPath() << 2;
    QTest::newRow("stop, answered on the last try") << stopOrderPath() << 4;
}

// A try after a network failure posts the empty form again, byte for byte.
void TerminalTriesTest::everyTryPostsTheSameForm()
{
    QFETCH(QString, path);
    QFETCH(int, tries);
    UploadCounter counter;
    counter.server.setAnswer(startOrderPath(), orderA1);
    for (int failure = 1; failure < tries; ++failure)
        counter.server.queueAnswer(path, TerminalServer::dropped());
    QVERIFY(counter.open());
    QVERIFY(counter.action("startUploadVideoPri"));
    if (path == stopOrderPath())
        QVERIFY(counter.action("stopPriRecord"));
    QVERIFY(counter.server.waitForRequests(path, tries));

    const QList<RecordedRequest> requests = counter.server.requests(path);
    QCOMPARE(requests.size(), tries);
    const RecordedRequest &first = requests.first();
    QVERIFY(first.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(first.body.endsWith("--\r\n"));
    for (const RecordedRequest &request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), first.header("Content-Type"));
        QCOMPARE(request.body, first.body);
    }
    QVERIFY(counter.stopCleanly());
}

void TerminalTriesTest::aSecondStartWhileWaitingIsRefused()
{
    UploadCounter counter;
    QVERIFY(actionWhileTheStartWaits(counter, "startUploadVideoPri"));
    QVERIFY(counter.action("getVersion"));

    QCOMPARE(counter.server.requests(startOrderPath()).size(), 1);
    QCOMPARE(replies(*counter.page).filter("startUploadVideoPri_success:").size(), 1);
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_VideoCapStart"}).size(), 1);
    QVERIFY(counter.stopCleanly());
}

// The page closes while the start waits for its order: no recording starts afterwards, and the
// order is given back.
void TerminalTriesTest::aPageCloseDuringTheWaitIsNotUndone()
{
    UploadCounter counter;
    QVERIFY(actionWhileTheStartWaits(counter, "closeSignal"));

    QCOMPARE(replies(*counter.page), QStringList());
    QVERIFY(!recordingStarted(counter.rig));
    QCOMPARE(counter.server.requests(stopOrderPath()).size(), 1);
    // The camera was left free: the next page's start asks for a new order.
    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(counter.server.requests(startOrderPath()).size(), 2);
    QVERIFY(counter.stopCleanly());
}

QTEST_MAIN(TerminalTriesTest)
#include "tst_terminaltries.moc"
