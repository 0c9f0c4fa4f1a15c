// Order recordings reported to and uploaded to the terminal service, as the service sees the
// requests: heartbeat, upload and stop once the recording stops, and how their answers are read.
#include "uploadcounter.h"

#include <QFileInfo>
#include <QTest>

using Answer = TerminalServer::Answer;

// Records for an order, stops the recording in several ways and checks what the terminal service
// receives and what the page is told. A normal run gives four requests in a fixed order: the
// start, a heartbeat, the upload of the file and the order's stop. The tests script failures at
// single steps of that chain and count the requests per path, which shows what is tried again and
// what is left out. The last test runs both cameras at once, where the answer to the stop decides
// what happens to the other camera's recording.
Q_DECLARE_METATYPE(TerminalServer::Answer)

class TerminalUploadsTest : public QObject
{
    Q_OBJECT

private slots:
    void orderRecordingIsReportedAndUploaded_data();
    void orderRecordingIsReportedAndUploaded();
    void afterTheRecordingStops_data();
    void afterTheRecordingStops();
    void eachCameraUploadsItsOwnRecording_data();
    void eachCameraUploadsItsOwnRecording();
};

void TerminalUploadsTest::orderRecordingIsReportedAndUploaded_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("stopActions");
    QTest::addColumn<QString>("recordReply");
    QTest::addColumn<QString>("successTag");
    QTest::addColumn<QStringList>("stopReplies");
    QTest::newRow("primary") << "startUploadVideoPri" << QStringList{"stopPriRecord"} << "priRecord_start"
                             << "startUploadVideoPri_success:" << QStringList{"stopPriRecord"};
    QTest::newRow("secondary") << "startUploadVideoSub" << QStringList{"stopSubRecord"} << "subRecord_start"
                               << "startUploadVideoSub_success:" << QStringList{"stopSubRecord"};
    // The stop action finds no recording running and still uploads the file.
    QTest::newRow("primary, video closed first")
        << "startUploadVideoPri" << QStringList{"closePriVideo", "stopPriRecord"} << "priRecord_start"
        << "startUploadVideoPri_success:" << QStringList{"stopPriRecord"};
    // Closing the page stops the recording without a stopPriRecord reply, so only the upload's
    // success follows.
    QTest::newRow("primary, page closes") << "startUploadVideoPri" << QStringList{"closeSignal"} << "priRecord_start"
                                          << "startUploadVideoPri_success:" << QStringList();
}

void TerminalUploadsTest::orderRecordingIsReportedAndUploaded()
{
    QFETCH(QString, start);
    QFETCH(QStringList, stopActions);
    QFETCH(QString, recordReply);
    QFETCH(QString, successTag);
    QFETCH(QStringList, stopReplies);
    UploadCounter counter;
    counter.server.setAnswer(startOrderPath(), orderA1);
    QVERIFY(counter.open());
    // The path follows from the order id in the scripted answer, so it is known before the
    // recording starts.
    const QString file = counter.orderFile("A1");

    QVERIFY(counter.action(start));
    // The whole list is compared, so the record reply must come before the success reply that
    // names the file.
    QCOMPARE(replies(*counter.page), QStringList({recordReply, successTag + file}));
    // The recording grows in the background; stopping it too early would leave little or nothing
    // to compare with the upload.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 4096, 10000);
    for (const QString &stop : stopActions)
        QVERIFY(counter.action(stop));
    QVERIFY(counter.waitForReply("uploadVideofiles_success"));
    // The first two replies belong to the start and were checked above. For "primary" the rest is
    // stopPriRecord, then uploadVideofiles_success.
    QCOMPARE(replies(*counter.page).mid(2), stopReplies + QStringList{"uploadVideofiles_success"});

    const QList<RecordedRequest> requests = counter.server.requests();
    QCOMPARE(requestLines(requests), QStringList({"POST " + startOrderPath(), "GET " + pingPath(),
                                                  "POST " + uploadPath(), "POST " + stopOrderPath()}));
    // Requests 0 and 3 are the start and the stop: both are multipart forms by their header but
    // hold no parts.
    for (const int post : {0, 3}) {
        QVERIFY(requests.at(post).header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(multipartParts(requests.at(post)).size(), 0);
    }
    QVERIFY(requests.at(1).body.isEmpty());
    const QList<MultipartPart> parts = multipartParts(requests.at(2));
    QCOMPARE(parts.size(), 3);
    // The part's complete headers are compared, so an added line such as a content type would
    // fail.
    QCOMPARE(partHeaders(parts.at(0)), QByteArray("Content-Disposition: form-data; name=\"photo\"\n"));
    QCOMPARE(parts.at(0).body, QByteArray("0"));
    QCOMPARE(partHeaders(parts.at(1)), QByteArray("Content-Disposition: form-data; name=\"terminalNo\"\n"));
    QCOMPARE(parts.at(1).body, terminalNumber().toLatin1());
    // The file name is the full path, with no quotes around it and no space after the semicolon.
    QCOMPARE(partHeaders(parts.at(2)),
             "Content-Disposition: form-data; name=\"file\";filename=" + file.toUtf8() + '\n');
    // Read only after the upload succeeded, when the recording has ended and the file no longer
    // grows.
    const QByteArray recorded = fileBytes(file);
    QVERIFY(recorded.size() > 4096);
    QVERIFY(parts.at(2).body == recorded);
    QVERIFY(counter.stopCleanly());
}

void TerminalUploadsTest::afterTheRecordingStops_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<int>("pings");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QString>("reply");
    // One dropped answer for each of the four tries that the heartbeat and the stop get.
    const QList<Answer> fourFailures{TerminalServer::dropped(), TerminalServer::dropped(), TerminalServer::dropped(),
                                     TerminalServer::dropped()};
    // The numbers are heartbeats, then stops: four failed heartbeats hold back neither the upload
    // nor the single stop.
    QTest::newRow("heartbeat fails every try") << pingPath() << fourFailures << 4 << 1 << "uploadVideofiles_success";
    QTest::newRow("stop fails every try") << stopOrderPath() << fourFailures << 1 << 4 << "uploadVideofiles_success";
    // A refused upload sends no stop request, hence the 0.
    QTest::newRow("upload answered with code 1")
        << uploadPath() << QList<Answer>{TerminalServer::json(R"({"code":1,"msg":"full"})")} << 1 << 0
        << "uploadVideofiles_fail";
    QTest::newRow("upload answered with code as text 0")
        << uploadPath() << QList<Answer>{TerminalServer::json(R"({"code":"0"})")} << 1 << 0 << "uploadVideofiles_fail";
    QTest::newRow("upload answered without code")
        << uploadPath() << QList<Answer>{TerminalServer::json("{}")} << 1 << 0 << "uploadVideofiles_fail";
    // A dropped upload is not tried again, unlike the heartbeat and the stop, and the page gets no
    // reply.
    QTest::newRow("upload connection dropped")
        << uploadPath() << QList<Answer>{TerminalServer::dropped()} << 1 << 0 << "";
}

// The heartbeat comes first and the upload goes whatever it got; the upload's answer decides.
void TerminalUploadsTest::afterTheRecordingStops()
{
    QFETCH(QString, path);
    QFETCH(QList<Answer>, answers);
    QFETCH(int, pings);
    QFETCH(int, stops);
    QFETCH(QString, reply);
    UploadCounter counter;
    counter.server.setAnswer(startOrderPath(), orderA1);
    // Only the path under test gets these answers; the start keeps its own, so that there is a
    // recording to upload.
    for (const Answer &answer : answers)
        counter.server.queueAnswer(path, answer);
    QVERIFY(counter.open());
    QVERIFY(counter.action("startUploadVideoPri"));
    QVERIFY(counter.action("stopPriRecord"));
    QVERIFY(counter.server.waitForRequests(uploadPath(), 1));
    if (!reply.isEmpty())
        QVERIFY(counter.waitForReply(reply));
    QVERIFY(counter.server.waitForRequests(stopOrderPath(), stops));
    // The service answers this page call only after the earlier upload answer was handled.
    QVERIFY(counter.action("getVersion"));

    // Exact counts, so one try too many fails the test just as one too few does.
    QCOMPARE(counter.server.requests(pingPath()).size(), pings);
    QCOMPARE(counter.server.requests(uploadPath()).size(), 1);
    QCOMPARE(counter.server.requests(stopOrderPath()).size(), stops);
    // Matches both outcomes, so a fail reply beside the success would be counted too.
    QCOMPARE(replies(*counter.page).filter("uploadVideofiles").size(), reply.isEmpty() ? 0 : 1);
    QVERIFY(counter.stopCleanly());
}

void TerminalUploadsTest::eachCameraUploadsItsOwnRecording_data()
{
    QTest::addColumn<QByteArray>("stopAnswer");
    QTest::addColumn<bool>("secondaryStillPending");
    // Once the stop is accepted with code 0, the secondary's later stop is expected to upload
    // nothing; the rows below expect its upload.
    QTest::newRow("stop answered with code 0") << QByteArray(R"({"code":0})") << false;
    QTest::newRow("stop answered with code as text 0") << QByteArray(R"({"code":"0"})") << true;
    QTest::newRow("stop answered with code 1") << QByteArray(R"({"code":1})") << true;
}

// Both cameras record for orders; the primary's upload settles the primary only, and the stop
// request reads "code" like every other answer.
void TerminalUploadsTest::eachCameraUploadsItsOwnRecording()
{
    QFETCH(QByteArray, stopAnswer);
    QFETCH(bool, secondaryStillPending);
    UploadCounter counter;
    // Three starts take these answers in turn: the primary gets A1, the secondary B2, and the
    // primary's second start C3.
    counter.server.queueAnswer(startOrderPath(), orderA1);
    counter.server.queueAnswer(startOrderPath(), orderB2);
    counter.server.setAnswer(startOrderPath(), TerminalServer::json(R"({"code":0,"data":"C3"})"));
    counter.server.setAnswer(stopOrderPath(), TerminalServer::json(stopAnswer));
    QVERIFY(counter.open());
    QVERIFY(counter.action("startUploadVideoPri"));
    QVERIFY(counter.action("startUploadVideoSub"));
    QVERIFY(counter.action("stopPriRecord"));
    QVERIFY(counter.waitForReply("uploadVideofiles_success"));
    QVERIFY(counter.server.waitForRequests(stopOrderPath(), 1));
    QVERIFY(counter.action("getVersion"));

    // value() gives an empty element when the list is too short, so a missing request or part
    // fails the comparison instead of ending the program.
    const QList<MultipartPart> primaryParts = multipartParts(counter.server.requests(uploadPath()).value(0));
    QVERIFY(primaryParts.value(2).body == fileBytes(counter.orderFile("A1")));
    // The primary is free for a new order.
    QVERIFY(counter.action("startUploadVideoPri"));
    QCOMPARE(counter.server.requests(startOrderPath()).size(), 3);
    QCOMPARE(replies(*counter.page).last(), "startUploadVideoPri_success:" + counter.orderFile("C3"));

    QVERIFY(counter.action("stopSubRecord"));
    // A stop answered with anything but the number 0 leaves the secondary's recording to be
    // uploaded under its own order, B2.
    if (secondaryStillPending) {
        QVERIFY(counter.server.waitForRequests(uploadPath(), 2));
        const RecordedRequest upload = counter.server.requests(uploadPath()).at(1);
        const QList<MultipartPart> parts = multipartParts(upload);
        QVERIFY(partHeaders(parts.value(2)).endsWith("filename=" + counter.orderFile("B2").toUtf8() + '\n'));
        QVERIFY(parts.value(2).body == fileBytes(counter.orderFile("B2")));
    } else {
        // The round trip gives a wrong upload the chance to show; both counts must stay at the
        // primary's one.
        QVERIFY(counter.action("getVersion"));
        QCOMPARE(counter.server.requests(uploadPath()).size(), 1);
        QCOMPARE(counter.server.requests(pingPath()).size(), 1);
    }
    QVERIFY(counter.stopCleanly());
}

QTEST_MAIN(TerminalUploadsTest)
#include "tst_terminaluploads.moc"
