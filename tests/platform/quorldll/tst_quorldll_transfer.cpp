// The camera library's HTTP and FTP sessions against real local servers: files arrive intact,
// failures answer 0, a stalled server ends within the rig's time-out, bad addresses give no
// session, and no password reaches the trace.
#include "CameraFixture.h"
#include "ftpserver.h"
#include "serviceprocess.h"
#include "terminalserver.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <functional>
#include <future>

namespace {

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

// The library blocks the calling thread, while the servers answer on this one: the call runs on
// its own thread and the test's event loop turns until it is back.
int callAside(const std::function<int()> &call, int timeoutMs = 30000)
{
    auto result = std::async(std::launch::async, call);
    QElapsedTimer waited;
    waited.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (waited.elapsed() > timeoutMs)
            qFatal("the library call did not come back");
        QTest::qWait(10);
    }
    return result.get();
}

QByteArray someBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

}  // namespace

Q_DECLARE_METATYPE(TerminalServer::Answer)

class QuorlDllTransferTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    void addressesThatGiveNoSession_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ftp");
        QTest::newRow("http: empty") << "" << false;
        QTest::newRow("http: no URL") << "just words" << false;
        QTest::newRow("http: no host") << "http://" << false;
        QTest::newRow("http: ftp scheme") << "ftp://127.0.0.1/" << false;
        QTest::newRow("http: file scheme") << "file:///etc/passwd" << false;
        QTest::newRow("http: blank in host") << "http://bad host/" << false;
        QTest::newRow("ftp: empty") << "" << true;
        QTest::newRow("ftp: http scheme") << "http://127.0.0.1/" << true;
        QTest::newRow("ftp: sftp scheme") << "sftp://127.0.0.1/" << true;
        QTest::newRow("ftp: no host") << "ftp:///in" << true;
    }

    void addressesThatGiveNoSession()
    {
        QFETCH(QString, url);
        QFETCH(bool, ftp);
        const std::u16string text = utf16(url);
        if (ftp)
            QVERIFY(!QuorlGlobal_CreateFtp(text.c_str()));
        else
            QVERIFY(!QuorlGlobal_CreateHttp(text.c_str()));
        QVERIFY(!QuorlGlobal_CreateHttp(nullptr));
        QVERIFY(!QuorlGlobal_CreateFtp(nullptr));
    }

    void httpUploadAnswers_data()
    {
        QTest::addColumn<TerminalServer::Answer>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("200") << TerminalServer::json("{}") << 1;
        QTest::newRow("201") << TerminalServer::Answer{201, "{}", 0, false} << 1;
        QTest::newRow("500") << TerminalServer::Answer{500, "{}", 0, false} << 0;
        QTest::newRow("404") << TerminalServer::Answer{404, "", 0, false} << 0;
        QTest::newRow("connection dropped") << TerminalServer::dropped() << 0;
        QTest::newRow("stalled past the time-out") << TerminalServer::json("{}", 20000) << 0;
    }

    // The file goes as one multipart part with its name and exact bytes.
    void httpUploadAnswers()
    {
        QFETCH(TerminalServer::Answer, answer);
        QFETCH(int, result);
        bench().setRig(QJsonObject{{"transfer", QJsonObject{{"connectTimeoutMs", 2000}, {"timeoutMs", 1500}}}});
        TerminalServer server;
        QVERIFY(server.listen());
        server.setAnswer("/in", answer);
        const QByteArray bytes = someBytes(300000);
        const QString file = writeFile(bench().path("still 1.jpg"), bytes);

        const std::u16string url = utf16(server.host() + "/in/photos?x=1");
        QuorlHttp http = QuorlGlobal_CreateHttp(url.c_str());
        QVERIFY(http);
        const std::u16string path = utf16(file);
        QCOMPARE(callAside([&] { return QuorlHttp_UploadImageFile(http, path.c_str(), u"", 0, this); }), result);
        QCOMPARE(QuorlHttp_Release(http), 1);

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/in/photos?x=1"));
        const QList<MultipartPart> parts = multipartParts(request);
        QCOMPARE(parts.size(), 1);
        QVERIFY(QByteArray(headerOfPart(parts.first(), "Content-Disposition"))
                    .startsWith(R"(form-data; name="file"; filename="still 1.jpg")"));
        QCOMPARE(parts.first().body.size(), bytes.size());
        QVERIFY(parts.first().body == bytes);
    }

    void httpUploadNamesItsField()
    {
        TerminalServer server;
        QVERIFY(server.listen());
        const QString file = writeFile(bench().path("a.txt"), "abc");
        const std::u16string url = utf16(server.host() + "/");
        QuorlHttp http = QuorlGlobal_CreateHttp(url.c_str());
        const std::u16string path = utf16(file);
        QCOMPARE(callAside([&] { return QuorlHttp_UploadImageFile(http, path.c_str(), u"scan", 0, nullptr); }), 1);
        QuorlHttp_Release(http);
        const QList<MultipartPart> parts = multipartParts(server.requests().value(0));
        QCOMPARE(parts.size(), 1);
        QVERIFY(headerOfPart(parts.first(), "Content-Disposition").startsWith(R"(form-data; name="scan")"));
        QCOMPARE(parts.first().body, QByteArray("abc"));
    }

    void httpFailuresSendNothing_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("serverListening");
        QTest::newRow("missing file") << false << true;
        QTest::newRow("nobody listening") << true << false;
    }

    void httpFailuresSendNothing()
    {
        QFETCH(bool, fileExists);
        QFETCH(bool, serverListening);
        TerminalServer server;
        if (serverListening)
            QVERIFY(server.listen());
        const QString file = bench().path("b.jpg");
        if (fileExists)
            writeFile(file, "jpeg");
        const quint16 port = serverListening ? server.port() : freeLocalPort();
        const std::u16string url = utf16(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QuorlHttp http = QuorlGlobal_CreateHttp(url.c_str());
        QVERIFY(http);
        const std::u16string path = utf16(file);
        QCOMPARE(callAside([&] { return QuorlHttp_UploadImageFile(http, path.c_str(), nullptr, 0, nullptr); }), 0);
        QCOMPARE(QuorlHttp_Release(http), 1);
        QCOMPARE(server.requests().size(), 0);
    }

    void ftpUploadStoresTheFile_data()
    {
        QTest::addColumn<QString>("sessionFolder");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<QString>("landsAt");
        QTest::newRow("root, local name") << ""
                                          << ""
                                          << "video 1.mp4";
        QTest::newRow("root, given name") << "/"
                                          << "other.mp4"
                                          << "other.mp4";
        QTest::newRow("folder, given name") << "/in"
                                            << "x.mp4"
                                            << "in/x.mp4";
        QTest::newRow("folder with slash, local name") << "/in/"
                                                       << ""
                                                       << "in/video 1.mp4";
    }

    void ftpUploadStoresTheFile()
    {
        QFETCH(QString, sessionFolder);
        QFETCH(QString, remoteName);
        QFETCH(QString, landsAt);
        FtpServer ftp;
        QVERIFY(ftp.start());
        QVERIFY(QDir().mkpath(ftp.path("in")));
        const QByteArray bytes = someBytes(500000);
        const QString file = writeFile(bench().path("video 1.mp4"), bytes);

        const std::u16string url = utf16(ftp.url().chopped(1) + sessionFolder);
        QuorlFtp session = QuorlGlobal_CreateFtp(url.c_str());
        QVERIFY(session);
        const std::u16string path = utf16(file);
        const std::u16string remote = utf16(remoteName);
        QCOMPARE(callAside([&] { return QuorlFtp_Upload(session, 0, path.c_str(), remote.c_str(), 0, this); }), 1);
        QCOMPARE(QuorlFtp_Release(session), 1);
        QVERIFY(fileBytes(ftp.path(landsAt)) == bytes);
    }

    void ftpUploadFailures_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("remoteName");
        QTest::newRow("wrong password") << "wrong" << true << "";
        QTest::newRow("missing local file") << "" << false << "";
        QTest::newRow("line break in the name") << "" << true << "a.jpg\r\nDELE keep.txt";
        QTest::newRow("missing remote folder") << "" << true << "nowhere/a.jpg";
    }

    void ftpUploadFailures()
    {
        QFETCH(QString, password);
        QFETCH(bool, fileExists);
        QFETCH(QString, remoteName);
        FtpServer ftp;
        QVERIFY(ftp.start());
        writeFile(ftp.path("keep.txt"), "keep");
        const QString file = bench().path("a.jpg");
        if (fileExists)
            writeFile(file, "jpeg");
        QString address = ftp.url();
        if (!password.isEmpty())
            address.replace(ftp.password(), password);
        const std::u16string url = utf16(address);
        QuorlFtp session = QuorlGlobal_CreateFtp(url.c_str());
        QVERIFY(session);
        const std::u16string path = utf16(file);
        const std::u16string remote = utf16(remoteName);
        QCOMPARE(callAside([&] { return QuorlFtp_Upload(session, 0, path.c_str(), remote.c_str(), 0, nullptr); }), 0);
        QCOMPARE(QuorlFtp_Release(session), 1);
        QVERIFY(QFileInfo::exists(ftp.path("keep.txt")));
        QVERIFY(!QFileInfo::exists(ftp.path("a.jpg")));
    }

    void ftpCreateDir_data()
    {
        QTest::addColumn<QString>("sessionFolder");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("made");
        QTest::newRow("below the root") << "/"
                                        << "new" << 1 << "new";
        QTest::newRow("below the session's folder") << "/in"
                                                    << "new" << 1 << "in/new";
        QTest::newRow("absolute") << "/in"
                                  << "/top" << 1 << "top";
        QTest::newRow("exists already") << "/"
                                        << "in" << 0 << "in";
        QTest::newRow("parent missing") << "/"
                                        << "no/new" << 0 << "";
        QTest::newRow("empty") << "/"
                               << "" << 0 << "";
        QTest::newRow("line break") << "/"
                                    << "x\r\nDELE keep.txt" << 0 << "";
    }

    void ftpCreateDir()
    {
        QFETCH(QString, sessionFolder);
        QFETCH(QString, folder);
        QFETCH(int, result);
        QFETCH(QString, made);
        FtpServer ftp;
        QVERIFY(ftp.start());
        QVERIFY(QDir().mkpath(ftp.path("in")));
        writeFile(ftp.path("keep.txt"), "keep");
        const std::u16string url = utf16(ftp.url().chopped(1) + sessionFolder);
        QuorlFtp session = QuorlGlobal_CreateFtp(url.c_str());
        QVERIFY(session);
        const std::u16string name = utf16(folder);
        QCOMPARE(callAside([&] { return QuorlFtp_CreateDir(session, name.c_str()); }), result);
        QCOMPARE(QuorlFtp_Release(session), 1);
        if (!made.isEmpty())
            QVERIFY(QFileInfo(ftp.path(made)).isDir());
        QVERIFY(QFileInfo::exists(ftp.path("keep.txt")));
    }

    void stalledFtpServerEndsInFailure()
    {
        bench().setRig(QJsonObject{{"transfer", QJsonObject{{"connectTimeoutMs", 1000}, {"timeoutMs", 1000}}}});
        // A listener that never greets: the login waits until the total time-out.
        TerminalServer silent;
        QVERIFY(silent.listen());
        const std::u16string url = utf16(QStringLiteral("ftp://127.0.0.1:%1/").arg(silent.port()));
        QuorlFtp session = QuorlGlobal_CreateFtp(url.c_str());
        QCOMPARE(callAside([&] { return QuorlFtp_CreateDir(session, u"x"); }, 15000), 0);
        QCOMPARE(QuorlFtp_Release(session), 1);
    }

    void sessionMisuseIsTraced()
    {
        expectErrorLines();
        const std::u16string url = u"http://127.0.0.1:1/";
        QuorlHttp http = QuorlGlobal_CreateHttp(url.c_str());
        QCOMPARE(QuorlHttp_Release(http), 1);
        QCOMPARE(QuorlHttp_Release(http), 0);
        QCOMPARE(QuorlHttp_UploadImageFile(http, u"/x", u"", 0, nullptr), 0);
        QCOMPARE(QuorlFtp_Release(reinterpret_cast<QuorlFtp>(QuorlGlobal_CreateHttp(url.c_str()))), 0);
        QCOMPARE(bench().traceMatching("ERROR double release: QuorlHttp_Release http#").size(), 1);
        QCOMPARE(bench().traceMatching("ERROR use after release: QuorlHttp_UploadImageFile http#").size(), 1);
        QCOMPARE(bench().traceMatching("ERROR wrong handle kind: QuorlFtp_Release http#").size(), 1);
    }

    void passwordsStayOutOfTheTrace()
    {
        FtpServer ftp;
        QVERIFY(ftp.start());
        const std::u16string ftpUrl = utf16(ftp.url());
        QuorlFtp session = QuorlGlobal_CreateFtp(ftpUrl.c_str());
        QCOMPARE(callAside([&] { return QuorlFtp_CreateDir(session, u"made"); }), 1);
        QuorlFtp_Release(session);
        const std::u16string httpUrl = u"http://clerk:Http-Secret-99@127.0.0.1:1/";
        QuorlHttp_Release(QuorlGlobal_CreateHttp(httpUrl.c_str()));
        const std::u16string queryUrl = u"http://127.0.0.1:1/up?user=clerk&password=Query-Secret-55&x=1";
        QuorlHttp_Release(QuorlGlobal_CreateHttp(queryUrl.c_str()));
        const std::u16string broken = u"ftp://clerk:Broken-Secret-77@[bad/";
        QVERIFY(!QuorlGlobal_CreateFtp(broken.c_str()));

        // Hidden as the service's log hides them.
        const QString trace = bench().traceLines().join('\n');
        QVERIFY(trace.contains("QuorlGlobal_CreateFtp(\"ftp://***@127.0.0.1:"));
        QVERIFY(trace.contains("QuorlGlobal_CreateHttp(\"http://***@127.0.0.1:1/\")"));
        QVERIFY(trace.contains("QuorlGlobal_CreateHttp(\"http://127.0.0.1:1/up?user=clerk&password=***&x=1\")"));
        for (const QString &secret : {ftp.password(), QStringLiteral("Http-Secret-99"),
                                      QStringLiteral("Query-Secret-55"), QStringLiteral("Broken-Secret-77")})
            QVERIFY2(!trace.contains(secret), qPrintable(secret));
    }

private:
    static QByteArray headerOfPart(const MultipartPart &part, const QByteArray &name)
    {
        for (const auto &header : part.headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return {};
    }
};

QTEST_GUILESS_MAIN(QuorlDllTransferTest)
#include "tst_quorldll_transfer.moc"
