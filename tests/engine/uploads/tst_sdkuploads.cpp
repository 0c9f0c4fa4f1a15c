// "httpUpload", "ftpUpload" and "createFTPDir" through the running service against a real HTTP
// server and a real FTP server: the replies, the files that arrive, the sessions released, and
// no password in the log or the trace.
#include "ftpserver.h"
#include "uploadcounter.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Placeholders in the rows, filled in once the servers run.
QString filled(QString text, const TerminalServer &http, const FtpServer &ftp, const QString &folder)
{
    return text.replace("{http}", http.host())
        .replace("{ftp}", ftp.url())
        .replace("{ftpPort}", QString::number(ftp.port()))
        .replace("{folder}", folder);
}

}  // namespace

class SdkUploadsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void passwordsStayOutOfTheLog_data();
    void passwordsStayOutOfTheLog();

private:
    FtpServer m_ftp;
};

void SdkUploadsTest::initTestCase()
{
    QVERIFY(m_ftp.start());
    QVERIFY(QDir().mkpath(m_ftp.path("in")));
}

void SdkUploadsTest::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reply");
    // Where the page's file lands: "http" (the one request's only part) or a path below the FTP root.
    QTest::addColumn<QString>("landsAt");
    QTest::addColumn<bool>("exitLine");

    QTest::newRow("http upload") << QStringList{"httpUpload", "{http}/scans", "{folder}/a.jpg", ""}
                                 << "httpUpload_success"
                                 << "http" << true;
    QTest::newRow("http upload refused by the server")
        << QStringList{"httpUpload", "{http}/refuse", "{folder}/a.jpg", ""} << "httpUpload_fail"
        << "" << true;
    QTest::newRow("http upload of a missing file")
        << QStringList{"httpUpload", "{http}/scans", "{folder}/missing.jpg", ""} << "httpUpload_fail"
        << "" << true;
    QTest::newRow("http address that is no URL")
        << QStringList{"httpUpload", "scans", "{folder}/a.jpg", ""} << "httpUpload_createHttpFail!"
        << "" << false;
    QTest::newRow("http address of another scheme")
        << QStringList{"httpUpload", "{ftp}", "{folder}/a.jpg", ""} << "httpUpload_createHttpFail!"
        << "" << false;

    QTest::newRow("ftp upload") << QStringList{"ftpUpload", "{ftp}in", "{folder}/a.jpg", "b.jpg"}
                                << "ftpUpload_success!"
                                << "in/b.jpg" << true;
    QTest::newRow("ftp upload under its own name")
        << QStringList{"ftpUpload", "{ftp}", "{folder}/a.jpg", ""} << "ftpUpload_success!"
        << "a.jpg" << true;
    QTest::newRow("ftp upload of a missing file")
        << QStringList{"ftpUpload", "{ftp}", "{folder}/missing.jpg", ""} << "ftpUpload_notExists"
        << "" << true;
    QTest::newRow("ftp upload with a wrong password")
        << QStringList{"ftpUpload", "ftp://tester:wrong@127.0.0.1:{ftpPort}/", "{folder}/a.jpg", ""}
        << "ftpUpload_fail!"
        << "" << true;
    QTest::newRow("ftp address that is no URL")
        << QStringList{"ftpUpload", "in", "{folder}/a.jpg", ""} << "ftpUpload_createFtpFail!"
        << "" << false;

    QTest::newRow("ftp folder") << QStringList{"createFTPDir", "{ftp}in", "made"} << "createFTPDir_success!"
                                << "in/made" << true;
    QTest::newRow("ftp folder that exists") << QStringList{"createFTPDir", "{ftp}", "in"} << "createFTPDir!"
                                            << "" << true;
    QTest::newRow("ftp folder at an address that is no URL")
        << QStringList{"createFTPDir", "", "made"} << "ftpUpload_createFtpFail!"
        << "" << false;
}

void SdkUploadsTest::commands()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reply);
    QFETCH(QString, landsAt);
    QFETCH(bool, exitLine);
    UploadCounter counter;
    counter.server.setAnswer("/refuse", TerminalServer::Answer{403, "{}", 0, false});
    const QString folder = counter.rig.photoFolder();
    QFile file(folder + "/a.jpg");
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = QByteArray("\xff\xd8 still ") + QByteArray(200000, 'x');
    file.write(bytes);
    file.close();
    QVERIFY(counter.open());
    for (QString &arg : args)
        arg = filled(arg, counter.server, m_ftp, folder);

    QVERIFY(counter.page->call("get_functionTypes", args, 60000));
    QCOMPARE(replies(*counter.page), QStringList{reply});
    if (landsAt == "http") {
        QCOMPARE(counter.server.requests().size(), 1);
        const QList<MultipartPart> parts = multipartParts(counter.server.requests().first());
        QCOMPARE(parts.size(), 1);
        QVERIFY(parts.first().body == bytes);
    } else if (landsAt.endsWith(".jpg")) {
        QVERIFY(fileBytes(m_ftp.path(landsAt)) == bytes);
        QVERIFY(QFile::remove(m_ftp.path(landsAt)));
    } else if (!landsAt.isEmpty()) {
        QVERIFY(QFileInfo(m_ftp.path(landsAt)).isDir());
        QVERIFY(QDir(m_ftp.path(landsAt)).removeRecursively());
    }
    const QString log = counter.rig.service().logText();
    QCOMPARE(log.split("\r\n").filter(QRegularExpression("getFunctionTypes \"" + args.first() + ";.*:done\"$")).size(),
             exitLine ? 1 : 0);
    QVERIFY(counter.stopCleanly());
}

void SdkUploadsTest::passwordsStayOutOfTheLog_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "Plain-Secret-4711";
    QTest::newRow("with an at sign") << "At@Secret-4712";
    QTest::newRow("with a slash") << "Slash/Secret-4713";
}

void SdkUploadsTest::passwordsStayOutOfTheLog()
{
    QFETCH(QString, password);
    UploadCounter counter;
    QVERIFY(counter.open());
    const QString address = "ftp://clerk:" + password + "@127.0.0.1:" + QString::number(m_ftp.port()) + "/in";
    const QString httpAddress = "http://clerk:" + password + "@127.0.0.1:" + QString::number(counter.server.port());
    QVERIFY(counter.page->call("get_functionTypes", {"ftpUpload", address, "/nowhere/a.jpg", "a.jpg"}, 60000));
    QVERIFY(counter.page->call("get_functionTypes", {"createFTPDir", address, "x"}, 60000));
    QVERIFY(counter.page->call("get_functionTypes", {"httpUpload", httpAddress, "/nowhere/a.jpg", ""}, 60000));
    QCOMPARE(replies(*counter.page).size(), 3);

    QVERIFY(counter.stopCleanly());
    const QString log = counter.rig.service().logText();
    QVERIFY(log.contains("ftpUpload;ftp://***@"));
    const QString trace = counter.rig.traceLines().join('\n');
    QVERIFY(trace.contains("QuorlGlobal_CreateFtp("));
    // Every password holds "Secret-47", also the part after its "@" or "/".
    for (const QString &secret : {password, QStringLiteral("Secret-47")}) {
        QVERIFY2(!log.contains(secret), qPrintable(secret));
        QVERIFY2(!trace.contains(secret), qPrintable(secret));
    }
}

QTEST_MAIN(SdkUploadsTest)
#include "tst_sdkuploads.moc"
