#include "logsafety.h"

#include <QTest>

// What of a page's text may reach the log: the engine writes every request into
// its entry and exit lines through logSafeText.
class LogSafetyTest : public QObject
{
    Q_OBJECT
private slots:
    void masksPersonalData_data();
    void masksPersonalData();
};

void LogSafetyTest::masksPersonalData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");

    QByteArray still;
    for (int i = 0; i < 96; ++i)
        still += char(i * 37 + 11);
    const QString jpeg = QString::fromLatin1(still.toBase64());
    const QString urlSafe =
        QString::fromLatin1(still.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const auto base64Of = [](const QString &run) { return QStringLiteral("[base64, %1 characters]").arg(run.size()); };

    QTest::newRow("grouped card number") << "card 4000 1234 5678 9010"
                                         << "card **** **** **** 9010";
    QTest::newRow("dashed card number") << "5500-0000-0000-0004"
                                        << "****-****-****-0004";
    QTest::newRow("4-6-5 card number") << "3782 822463 10005"
                                       << "**** ****** *0005";
    QTest::newRow("card number before letters") << "4012000033330026abc"
                                                << "************0026abc";
    QTest::newRow("ID number") << "11010519491231002X"
                               << "**************002X";
    QTest::newRow("data URL inside a text") << "front=data:image/jpeg;base64," + jpeg + ";side=1"
                                            << "front=" + base64Of("data:image/jpeg;base64," + jpeg) + ";side=1";
    QTest::newRow("base64 after a name") << "photo=" + jpeg << "photo=" + base64Of(jpeg);
    QTest::newRow("URL-safe base64") << "id " + urlSafe + " end"
                                     << "id " + base64Of(urlSafe) + " end";
    QTest::newRow("slash in a URL password") << "ftp://user:Pa55/w0rdZ@host/"
                                             << "ftp://***@host/";
    QTest::newRow("at sign in a URL password") << "ftp://user:p@ssW0rd@host/in"
                                               << "ftp://***@host/in";
    QTest::newRow("password query value") << "https://host/send?user=x&password=secret&a=1"
                                          << "https://host/send?user=x&password=***&a=1";
    QTest::newRow("track-1 name") << "%B4000123456789010^ZHANG/SAN^2512101?"
                                  << "%B************9010^***^2512101?";

    // Texts that hold nothing personal stay readable.
    QTest::newRow("photo file name") << "/home/clerk/scanPhoto/20181106-101010123.jpg"
                                     << "/home/clerk/scanPhoto/20181106-101010123.jpg";
    QTest::newRow("long path") << "/tmp/tst_recording-aB3dE9/home/scanPhoto/orders/2026/12/17/video_0001.avi"
                               << "/tmp/tst_recording-aB3dE9/home/scanPhoto/orders/2026/12/17/video_0001.avi";
    QTest::newRow("date and time") << "2026-12-17 23:37:18"
                                   << "2026-12-17 23:37:18";
    QTest::newRow("phone number") << "13800138000"
                                  << "13800138000";
    QTest::newRow("URL without userinfo") << "https://host:8080/api/terminal?id=7"
                                          << "https://host:8080/api/terminal?id=7";
}

void LogSafetyTest::masksPersonalData()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(logSafeText(text), logged);
}

QTEST_GUILESS_MAIN(LogSafetyTest)
#include "tst_logsafety.moc"
