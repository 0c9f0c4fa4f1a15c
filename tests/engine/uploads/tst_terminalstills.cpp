// Stills uploaded to the terminal service while an order is open, as the service sees the
// requests: which stills go, how the answers are read, two uploads at once.
#include "uploadcounter.h"

#include <QTest>

using Answer = TerminalServer::Answer;

// Takes stills through page actions and checks the saved files against the multipart forms that
// the scripted terminal service received. The path in each savePhoto_success reply links the two
// sides: it gives the file name and the bytes that the matching form must carry. Replies about the
// upload itself arrive separately and later, so the tests wait for them by name. This registration
// lets an Answer be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(TerminalServer::Answer)

class TerminalStillsTest : public QObject
{
    Q_OBJECT

private slots:
    void stillsAreUploadedUntilThePageCloses();
    void stillUploadAnswers_data();
    void stillUploadAnswers();
    void twoUploadsInFlightKeepTheirOwnBodies();
};

void TerminalStillsTest::stillsAreUploadedUntilThePageCloses()
{
    UploadCounter counter;
    QVERIFY(counter.open());
    PageClient &page = *counter.page;

    QVERIFY(counter.action("uploadImagefiles"));
    QCOMPARE(page.signalCount("send_priPhotoData"), 1);
    // The upload's answer may reach the page in the same read as the call's response.
    QCOMPARE(replies(page).filter(QStringLiteral("savePhoto_")).size(), 1);
    QVERIFY(replies(page).first().startsWith("savePhoto_success:"));
    // What follows the tag is the path of the saved still, needed below to check the first upload.
    const QString first = replies(page).first().mid(QStringLiteral("savePhoto_success:").size());
    QVERIFY(counter.waitForReply("uploadImagefiles_success"));

    // This still must cause no request: the list below holds two uploads, from the actions before
    // and after it.
    QVERIFY(counter.action("savePhotoSubDev"));
    // Fixing the name makes the next still's path known in advance: still-mp4.jpg in the photo
    // folder.
    QVERIFY(page.call("set_configValue", {"set_saveName:still-mp4"}));
    QVERIFY(counter.action("savePhotoPriDev"));
    // The count includes the reply to the first upload, so 2 means one more.
    QVERIFY(counter.waitForReply("uploadImagefiles_success", 2));
    const QString second = counter.rig.photoFolder() + "/still-mp4.jpg";
    QVERIFY(replies(page).contains("savePhoto_success:" + second));

    // After the close a still is taken once more, and it must add neither a heartbeat nor an
    // upload to the list below.
    QVERIFY(counter.action("closeSignal"));
    QVERIFY(counter.action("savePhotoPriDev"));
    QVERIFY(counter.action("getVersion"));

    QCOMPARE(requestLines(counter.server.requests()),
             QStringList({"GET " + pingPath(), "POST " + uploadPath(), "GET " + pingPath(), "POST " + uploadPath()}));
    const QList<RecordedRequest> uploads = counter.server.requests(uploadPath());
    // The first form field is "1" for the still from uploadImagefiles and "0" for the one from
    // savePhotoPriDev.
    const QList<QPair<QString, QByteArray>> expected{{first, "1"}, {second, "0"}};
    for (int i = 0; i < expected.size(); ++i) {
        const QList<MultipartPart> parts = multipartParts(uploads.at(i));
        // Checked before the parts are indexed, since at() must not be called beyond the end of
        // the list.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0).body, expected.at(i).second);
        QVERIFY(partHeaders(parts.at(2)).endsWith("filename=" + expected.at(i).first.toUtf8() + '\n'));
        QVERIFY(parts.at(2).body == fileBytes(expected.at(i).first));
    }
    QCOMPARE(replies(page).filter("uploadImagefiles").size(), 2);
    QVERIFY(counter.stopCleanly());
}

void TerminalStillsTest::stillUploadAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reply");
    QTest::newRow("code 0") << TerminalServer::json(R"({"code":0})") << "uploadImagefiles_success";
    // The code in the body decides, not the HTTP status: 500 with code 0 is still a success.
    QTest::newRow("code 0 with an error status")
        << Answer{500, R"({"code":0})", 0, false} << "uploadImagefiles_success";
    QTest::newRow("code 2") << TerminalServer::json(R"({"code":2,"msg":"no"})") << "uploadImagefiles_fail";
    QTest::newRow("code as text 0") << TerminalServer::json(R"({"code":"0"})") << "uploadImagefiles_fail";
    QTest::newRow("code missing") << TerminalServer::json(R"({"msg":"?"})") << "uploadImagefiles_fail";
    // An empty reply column means that the page must hear nothing about the upload.
    QTest::newRow("no JSON") << TerminalServer::json("<html></html>") << "";
}

void TerminalStillsTest::stillUploadAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(QString, reply);
    UploadCounter counter;
    counter.server.setAnswer(uploadPath(), answer);
    QVERIFY(counter.open());
    QVERIFY(counter.action("uploadImagefiles"));
    QVERIFY(counter.server.waitForRequests(uploadPath(), 1));
    if (!reply.isEmpty())
        QVERIFY(counter.waitForReply(reply));
    QVERIFY(counter.action("getVersion"));
    // The filter matches success and fail replies alike, so a second reply of either kind would be
    // noticed.
    QCOMPARE(replies(*counter.page).filter("uploadImagefiles").size(), reply.isEmpty() ? 0 : 1);
    // A refused still must not end the order.
    QVERIFY(counter.server.requests(stopOrderPath()).isEmpty());
    QVERIFY(counter.stopCleanly());
}

// A second upload while the first waits for its answer: each request carries its own whole form.
void TerminalStillsTest::twoUploadsInFlightKeepTheirOwnBodies()
{
    UploadCounter counter;
    // Holding each answer for 1.5 s keeps the first upload open while the second still is taken
    // and sent.
    counter.server.setAnswer(uploadPath(), TerminalServer::json(R"({"code":0})", 1500));
    QVERIFY(counter.open());
    QVERIFY(counter.action("uploadImagefiles"));
    QVERIFY(counter.action("savePhotoPriDev"));
    QVERIFY(counter.server.waitForRequests(uploadPath(), 2));
    QVERIFY(counter.waitForReply("uploadImagefiles_success", 2));

    // Replies and requests are paired by position: the first saved still belongs to the first
    // upload. A body mixed up between the two would differ from its file.
    const QStringList saved = replies(*counter.page).filter("savePhoto_success:");
    QCOMPARE(saved.size(), 2);
    const QList<RecordedRequest> uploads = counter.server.requests(uploadPath());
    for (int i = 0; i < 2; ++i) {
        const QString file = saved.at(i).mid(QStringLiteral("savePhoto_success:").size());
        const QList<MultipartPart> parts = multipartParts(uploads.at(i));
        QCOMPARE(parts.size(), 3);
        QVERIFY(parts.at(2).body == fileBytes(file));
    }
    QVERIFY(counter.stopCleanly());
}

QTEST_MAIN(TerminalStillsTest)
#include "tst_terminalstills.moc"
