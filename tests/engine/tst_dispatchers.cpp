#include "enginelogcheck.h"
#include "pageclient.h"
#include "processmemory.h"
#include "serviceprocess.h"

#include <QtTest>

// The page's actions and commands reach the engine's two dispatchers, which log
// each request on entry and exit and answer only what they match.
class DispatchersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void getVersionReplies();
    void unmatchedActionsOnlyLog_data();
    void unmatchedActionsOnlyLog();
    void commandsLogTheirArguments_data();
    void commandsLogTheirArguments();
    void pageTextIsLoggedSafely_data();
    void pageTextIsLoggedSafely();
    void pageRequestsReachTheEngine_data();
    void pageRequestsReachTheEngine();
    void namesNoHandlerReadsLeaveNothingBehind();

private:
    // The log written since the last init().
    QString newLog() const;

    ServiceProcess m_service;
    PageClient m_page;
    int m_logStart = 0;
};

void DispatchersTest::initTestCase()
{
    QVERIFY(m_service.start());
    QVERIFY(m_page.connectTo(m_service.url()));
    QVERIFY(m_page.connectSignal(QStringLiteral("sendPrintInfo")));
}

void DispatchersTest::init()
{
    m_page.clearSignals();
    m_logStart = m_service.logText().size();
}

void DispatchersTest::cleanupTestCase()
{
    QVERIFY(m_service.stop());
    QCOMPARE(m_service.exitCode(), 0);
}

QString DispatchersTest::newLog() const
{
    return m_service.logText().mid(m_logStart);
}

void DispatchersTest::getVersionReplies()
{
    QVERIFY(m_page.call(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")}));
    QCOMPARE(m_page.signalTexts(QStringLiteral("sendPrintInfo")), QStringList{"currentVersion:v20181106qz"});

    const QString log = newLog();
    const QStringList entry = engineLines(log, QStringLiteral("getActionType"), quoted("getVersion"));
    const QStringList exit = engineLines(log, QStringLiteral("getActionType"), quoted("getVersion:done"));
    QCOMPARE(entry.size(), 1);
    QCOMPARE(exit.size(), 1);
    QVERIFY(log.indexOf(entry.first()) < log.indexOf(exit.first()));
}

void DispatchersTest::unmatchedActionsOnlyLog_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("unknown") << "noSuchAction";
    QTest::newRow("empty") << "";
    QTest::newRow("other letter case") << "GETVERSION";
    QTest::newRow("closing in other letter case") << "closesignal";
    QTest::newRow("characters in front") << "xgetVersion";
    QTest::newRow("trailing blank") << "getVersion ";
    QTest::newRow("a command name") << "uploadVideofiles";
}

void DispatchersTest::unmatchedActionsOnlyLog()
{
    QFETCH(QString, action);
    QVERIFY(m_page.call(QStringLiteral("get_actionType"), {action}));
    QVERIFY(m_page.signalTexts(QStringLiteral("sendPrintInfo")).isEmpty());

    const QString log = newLog();
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted(action)).size(), 1);
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted(action + ":done")).size(), 1);
}

void DispatchersTest::commandsLogTheirArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<bool>("exitLine");
    QTest::newRow("matched without effect")
        << QStringList{"uploadVideofiles", "a", "b", "c"} << "uploadVideofiles;a;b;c" << true;
    QTest::newRow("missing arguments are empty") << QStringList{"uploadVideofiles"} << "uploadVideofiles;;;" << true;
    QTest::newRow("empty command ends early") << QStringList{"", "", "", ""} << ";;;" << false;
    QTest::newRow("empty command with arguments") << QStringList{"", "x"} << ";x;;" << false;
    QTest::newRow("other letter case") << QStringList{"UploadVideofiles", "a"} << "UploadVideofiles;a;;" << true;
    QTest::newRow("unknown") << QStringList{"noSuchCommand", "1", "2", "3"} << "noSuchCommand;1;2;3" << true;
    QTest::newRow("an action name") << QStringList{"getVersion"} << "getVersion;;;" << true;
}

void DispatchersTest::commandsLogTheirArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, logText);
    QFETCH(bool, exitLine);
    QVERIFY(m_page.call(QStringLiteral("get_functionTypes"), args));
    QVERIFY(m_page.signalTexts(QStringLiteral("sendPrintInfo")).isEmpty());

    const QString log = newLog();
    QCOMPARE(engineLines(log, QStringLiteral("getFunctionTypes"), quoted(logText)).size(), 1);
    QCOMPARE(engineLines(log, QStringLiteral("getFunctionTypes"), quoted(logText + ":done")).size(), exitLine ? 1 : 0);
}

void DispatchersTest::pageTextIsLoggedSafely_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("secret");

    const QString base64 = QString::fromLatin1(QByteArray(3000, '\x5a').toBase64());
    QTest::newRow("base64 argument") << "get_functionTypes" << QStringList{"imageBase64Matching", base64, "0"}
                                     << "imageBase64Matching;[base64, 4000 characters];0;" << base64.left(40);
    const QString dataUrl = QStringLiteral("data:image/jpeg;base64,") + base64;
    QTest::newRow("data URL") << "get_functionTypes" << QStringList{"getIdcardImage", dataUrl}
                              << "getIdcardImage;[base64, 4023 characters];;" << base64.left(40);
    QTest::newRow("base64 action") << "get_actionType" << QStringList{base64} << "[base64, 4000 characters]"
                                   << base64.left(40);
    QTest::newRow("password in URL") << "get_functionTypes"
                                     << QStringList{"ftpUpload", "ftp://clerk:s3cr3t@10.0.0.5/in", "/tmp/a.jpg"}
                                     << "ftpUpload;ftp://***@10.0.0.5/in;/tmp/a.jpg;"
                                     << "s3cr3t";
    QTest::newRow("card number") << "get_functionTypes" << QStringList{"setTextPhotoPriDev", "6222021234567890123"}
                                 << "setTextPhotoPriDev;***************0123;;"
                                 << "62220212345";
    QTest::newRow("ID number") << "get_actionType" << QStringList{"11010519491231002X"} << "**************002X"
                               << "1101051949";
    QTest::newRow("long text") << "get_functionTypes" << QStringList{"setTextPhotoPriDev", QString(300, ' ') + "name"}
                               << "setTextPhotoPriDev;[text, 304 characters];;"
                               << "name";
    QTest::newRow("short path stays") << "get_functionTypes"
                                      << QStringList{"deleteFileX", "/home/clerk/scanPhoto/20181106-101010123.jpg"}
                                      << "deleteFileX;/home/clerk/scanPhoto/20181106-101010123.jpg;;"
                                      << "";
    QTest::newRow("line break") << "get_actionType" << QStringList{"get\r\nVersion"} << "get\\r\\nVersion"
                                << "\r\nVersion";
}

void DispatchersTest::pageTextIsLoggedSafely()
{
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(QString, logged);
    QFETCH(QString, secret);
    QVERIFY(m_page.call(method, args));

    const QString log = newLog();
    const QString dispatcher = method == "get_actionType" ? "getActionType" : "getFunctionTypes";
    QCOMPARE(engineLines(log, dispatcher, quoted(logged)).size(), 1);
    QCOMPARE(engineLines(log, dispatcher, quoted(logged + ":done")).size(), 1);
    if (!secret.isEmpty())
        QVERIFY2(!log.contains(secret), qPrintable(log));
}

void DispatchersTest::pageRequestsReachTheEngine_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("slot");
    QTest::newRow("page load") << "html_loaded"
                               << "htmlLoaded";
    QTest::newRow("device switch") << "devChanged"
                                   << "changeStatus";
    QTest::newRow("photo button") << "photoBtnClicked"
                                  << "onHtmlPhotoBtnClicked";
}

void DispatchersTest::pageRequestsReachTheEngine()
{
    QFETCH(QString, method);
    QFETCH(QString, slot);
    QVERIFY(m_page.call(method, {QStringLiteral("noSuchName")}));
    QCOMPARE(engineLines(newLog(), slot, quoted("noSuchName")).size(), 1);
}

// A page may send any text as a name. Only the names of rows some handler may read
// keep a flag until "closeSignal", so other names, however many or long, hold no memory.
void DispatchersTest::namesNoHandlerReadsLeaveNothingBehind()
{
    const int names = 16;
    const int nameLength = 2 * 1024 * 1024;
    const qint64 heldKbIfKept = qint64(names) * nameLength * 2 / 1024;
    ServiceProcess service;
    // Freed blocks go back to the system at once, so that what stays allocated shows.
    service.setEnvironment(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":quarantine_size_mb=0"));
    QVERIFY(service.start());
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
    QVERIFY(page.call(QStringLiteral("get_actionType"), {QString(nameLength, QLatin1Char('x'))}));
    const qint64 before = residentKiB(service.processId());
    QVERIFY(before > 0);

    for (int i = 0; i < names; ++i) {
        const QString name = QString::number(i) + QString(nameLength, QLatin1Char('x'));
        const QString method = i % 2 ? QStringLiteral("get_actionType") : QStringLiteral("get_functionTypes");
        QVERIFY(page.call(method, {name}, 60000));
    }

    const qint64 grown = residentKiB(service.processId()) - before;
    QVERIFY2(grown < heldKbIfKept / 2, qPrintable(QStringLiteral("%1 kB more").arg(grown)));
    QVERIFY(service.stop());
    QCOMPARE(service.exitCode(), 0);
}

QTEST_GUILESS_MAIN(DispatchersTest)
#include "tst_dispatchers.moc"
