/*
 * Opens connections to real service processes with different Origin headers and checks which ones
 * are let in and what the log says about the others. The allowed origins are a setting given
 * before a service starts, so each distinct value needs its own process. These are started on
 * first use, shared by the rows with the same value and stopped together at the end.
 */
#include "pageclient.h"
#include "serviceprocess.h"

#include <QTest>

#include <map>

// Which web pages may open a connection, by the Origin of the handshake.
class OriginsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void checksOriginAtHandshake_data();
    void checksOriginAtHandshake();
    void logsRefusedOriginEscaped();

private:
    ServiceProcess &serviceAllowing(const QString &allowedOrigins);

    // Keyed by the allowedOrigins value; the three values used here mean at most three processes.
    std::map<QString, std::unique_ptr<ServiceProcess>> m_services;
};

ServiceProcess &OriginsTest::serviceAllowing(const QString &allowedOrigins)
{
    // The lookup inserts a null pointer for a new value, which is what marks the service as not
    // started yet.
    std::unique_ptr<ServiceProcess> &service = m_services[allowedOrigins];
    if (!service) {
        service = std::make_unique<ServiceProcess>();
        // An empty value leaves the setting out of the ini file, so those rows test the program's
        // default.
        if (!allowedOrigins.isEmpty())
            service->setIniValue(QStringLiteral("https/allowedOrigins"), allowedOrigins);
        service->start();
    }
    return *service;
}

void OriginsTest::cleanupTestCase()
{
    for (auto &entry : m_services) {
        // Each service must also end cleanly with exit code 0 after all the refused and accepted
        // handshakes.
        QVERIFY(entry.second->stop());
        QCOMPARE(entry.second->exitCode(), 0);
    }
}

void OriginsTest::checksOriginAtHandshake_data()
{
    QTest::addColumn<QString>("allowedOrigins");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");
    // Written by hand, without quotes: the commas must not split the value.
    const QString listed = QStringLiteral("https://counter.example, null");
    QTest::newRow("no Origin header") << QString() << QString() << true;
    QTest::newRow("localhost") << QString() << "http://localhost:8080" << true;
    QTest::newRow("127.0.0.1") << QString() << "http://127.0.0.1" << true;
    QTest::newRow("[::1]") << QString() << "https://[::1]:3000" << true;
    QTest::newRow("other site by default") << QString() << "https://counter.example" << false;
    QTest::newRow("file page by default") << QString() << "null" << false;
    QTest::newRow("localhost as subdomain") << QString() << "http://localhost.evil.example" << false;
    QTest::newRow("listed origin") << listed << "https://counter.example" << true;
    QTest::newRow("listed null") << listed << "null" << true;
    // The port is part of an origin, so an entry without one does not cover port 8443.
    QTest::newRow("listed origin, other port") << listed << "https://counter.example:8443" << false;
    QTest::newRow("listed origin as prefix") << listed << "https://counter.example.evil" << false;
    QTest::newRow("unlisted") << listed << "https://evil.example" << false;
    // A list adds to the local origins and does not replace them.
    QTest::newRow("local beside a list") << listed << "http://localhost" << true;
    QTest::newRow("everything") << "*"
                                << "https://evil.example" << true;
}

void OriginsTest::checksOriginAtHandshake()
{
    QFETCH(QString, allowedOrigins);
    QFETCH(QString, origin);
    QFETCH(bool, accepted);
    ServiceProcess &service = serviceAllowing(allowedOrigins);
    QVERIFY(service.isRunning());

    PageClient page(origin);
    const bool opened = page.open(service.url());

    QCOMPARE(opened, accepted);
    if (accepted) {
        // An open socket is not enough: the page must also get its "ping" back through the
        // channel.
        QVERIFY(page.init());
        QVERIFY(page.connectSignal(QStringLiteral("send_actionType")));
        QVERIFY(page.call(QStringLiteral("get_actionType"), {QStringLiteral("ping")}));
        QCOMPARE(page.signalTexts(QStringLiteral("send_actionType")), QStringList{"ping"});
    } else {
        // The log comes from another process and may lag behind the refusal, hence the polling.
        // The line end in the expected text makes sure the origin is logged whole, with nothing
        // after it.
        QTRY_VERIFY(service.logText().contains(
            QStringLiteral(" info: Refused a page connection from origin %1\r\n").arg(origin)));
    }
}

// The Origin header is the client's text: it must not forge or garble log lines.
void OriginsTest::logsRefusedOriginEscaped()
{
    ServiceProcess &service = serviceAllowing(QString());
    // Holds an escape character, a backslash and a delete character. In the log the two control
    // characters become the visible texts \x1b and \x7f, and the backslash is doubled so that it
    // cannot be mistaken for the start of such an escape.
    PageClient page(QStringLiteral("https://evil\x1b[2J\\.example\x7f"));
    QVERIFY(!page.open(service.url()));
    QTRY_VERIFY2(service.logText().contains(QStringLiteral(
                     " info: Refused a page connection from origin https://evil\\x1b[2J\\\\.example\\x7f\r\n")),
                 qPrintable(service.logText()));
}

QTEST_GUILESS_MAIN(OriginsTest)
#include "tst_origins.moc"
