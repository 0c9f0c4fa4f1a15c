/*
 * Starts, stops and kills the real program and checks what remains: the settings file, the
 * companion process, the log and the exit status. A ServiceProcess is set up first with ini values
 * or a port, then started, stopped with a chosen signal and inspected. start() is used where the
 * service is expected to come up, launch() where the test itself waits for the outcome. The
 * companion process starts and ends in its own time, so a change in its number is awaited with a
 * timeout.
 */
#include "pageclient.h"
#include "serviceprocess.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Compared as a list with QSettings::allKeys(), so the keys must stay in the sorted order that
// call returns.
const QStringList kIniKeys{"https/allowedOrigins", "https/autoUpload",     "https/figerinfoSavePath",
                           "https/httpUrl",        "https/idinfoSavePath", "https/listenPort",
                           "https/s_isAutoStart",  "https/savePath",       "https/terminalHost"};

// A missing key and a stored empty value both come back as an empty text. Where the difference
// matters, the tests ask contains() or allKeys() instead.
QString iniValue(const ServiceProcess &service, const QString &key)
{
    return QSettings(service.iniPath(), QSettings::IniFormat).value(key).toString();
}

}  // namespace

// Start-up, single instance, settings file and exit of the running program.
class LifecycleTest : public QObject
{
    Q_OBJECT
private slots:
    void exitSignalWritesSettingsAndEndsCompanion_data();
    void exitSignalWritesSettingsAndEndsCompanion();
    void exitNeverClearsAStoredValue();
    void exitRewritesADeletedSettingsFile();
    void firstRunCreatesSettingsAndUsesDefaultPort();
    void secondInstanceExitsAtOnce();
    void crashedInstanceDoesNotBlockTheNext();
    void companionEndsWithACrashedService();
    void portInUseIsFatal();
};

void LifecycleTest::exitSignalWritesSettingsAndEndsCompanion_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("companionEndedEarlier");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    QTest::newRow("companion already gone") << SIGTERM << true;
}

// Runs the whole way from stored settings through changes made by a page to the file written at
// exit. One path is accepted, one fails and a file name is set, so the file shows which of these
// are kept.
void LifecycleTest::exitSignalWritesSettingsAndEndsCompanion()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, companionEndedEarlier);
    ServiceProcess service;
    service.setIniValue(QStringLiteral("https/httpUrl"), QStringLiteral("http://terminal.example/api/terminal"));
    service.setIniValue(QStringLiteral("https/terminalHost"), QStringLiteral("http://127.0.0.1:8080"));
    QVERIFY(service.start());
    // The companion must be running before the signal is sent; otherwise its absence at the end
    // would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(service.companionProcesses().size(), 1, ServiceProcess::kDefaultTimeoutMs);
    if (companionEndedEarlier) {
        ::kill(static_cast<pid_t>(service.companionProcesses().constFirst()), SIGKILL);
        // Waits until the killed companion is really gone, so the service then has to exit cleanly
        // with no companion left to end.
        QTRY_VERIFY_WITH_TIMEOUT(service.companionProcesses().isEmpty(), ServiceProcess::kDefaultTimeoutMs);
    }
    QFile plainFile(service.workDir() + QStringLiteral("/plainfile"));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
    QVERIFY(page.connectSignal(QStringLiteral("sendPrintInfo")));
    QVERIFY(page.call(QStringLiteral("set_configValue"), {QStringLiteral("set_savePath:saved\\here")}));
    QVERIFY(page.call(QStringLiteral("set_configValue"), {QStringLiteral("set_fingerinfoSavePath:plainfile/x")}));
    QVERIFY(page.call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:pending")}));
    QCOMPARE(page.signalTexts(QStringLiteral("sendPrintInfo")),
             (QStringList{"set_savePath:saved/here", "set_savePath:createPathFail", "set_saveName:pending"}));

    QVERIFY(service.stop(signalNumber));

    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    QVERIFY(service.companionProcesses().isEmpty());
    const QString defaultFolder = service.homeDir() + QStringLiteral("/scanPhoto");
    QCOMPARE(iniValue(service, QStringLiteral("https/savePath")), QStringLiteral("saved/here"));
    // The page's attempt to set this path failed, because plainfile is a file and not a folder.
    // The default below the home folder must therefore be written, not the rejected path.
    QCOMPARE(iniValue(service, QStringLiteral("https/figerinfoSavePath")), defaultFolder);
    QCOMPARE(iniValue(service, QStringLiteral("https/idinfoSavePath")), defaultFolder);
    QCOMPARE(iniValue(service, QStringLiteral("https/httpUrl")),
             QStringLiteral("http://terminal.example/api/terminal"));
    QCOMPARE(iniValue(service, QStringLiteral("https/listenPort")), QString::number(service.port()));
    QCOMPARE(iniValue(service, QStringLiteral("https/terminalHost")), QStringLiteral("http://127.0.0.1:8080"));
    const QSettings ini(service.iniPath(), QSettings::IniFormat);
    // The file name set by the page holds for the running program only and must not reach the
    // settings file.
    QVERIFY(!ini.contains(QStringLiteral("https/saveName")));
    // The program holds no value for this key and the file had none, so exit must not add an empty
    // one.
    QVERIFY(!ini.contains(QStringLiteral("https/autoUpload")));
}

void LifecycleTest::exitNeverClearsAStoredValue()
{
    ServiceProcess service;
    QVERIFY(service.start());
    // Values the program holds empty leave what the file says alone.
    {
        // Written while the service is already running, so it still holds the values it started
        // with. The inner block ends the QSettings object, whose destructor writes the file before
        // the service is stopped.
        QSettings ini(service.iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("https/autoUpload"), QStringLiteral("true"));
        ini.setValue(QStringLiteral("https/allowedOrigins"), QStringLiteral("https://counter.example"));
    }

    QVERIFY(service.stop());

    QCOMPARE(service.exitCode(), 0);
    QCOMPARE(iniValue(service, QStringLiteral("https/autoUpload")), QStringLiteral("true"));
    QCOMPARE(iniValue(service, QStringLiteral("https/allowedOrigins")), QStringLiteral("https://counter.example"));
}

void LifecycleTest::exitRewritesADeletedSettingsFile()
{
    ServiceProcess service;
    QVERIFY(service.start());
    QVERIFY(QFile::remove(service.iniPath()));

    QVERIFY(service.stop());

    QCOMPARE(service.exitCode(), 0);
    const QSettings ini(service.iniPath(), QSettings::IniFormat);
    // With the file gone, exit writes the full set of keys, including those without a value. This
    // differs from an existing file, where an empty value adds no key.
    QCOMPARE(ini.allKeys(), kIniKeys);
    QCOMPARE(ini.value(QStringLiteral("https/listenPort")).toString(), QString::number(service.port()));
    QCOMPARE(ini.value(QStringLiteral("https/httpUrl")).toString(), QString());
}

void LifecycleTest::firstRunCreatesSettingsAndUsesDefaultPort()
{
    const quint16 defaultPort = 12345;
    ServiceProcess service;
    service.setWriteIni(false);
    service.setPort(defaultPort);
    // The temporary server is destroyed at the end of this statement and gives the port back, so
    // the test only learns whether the port was free.
    const bool portFree = QTcpServer().listen(QHostAddress::LocalHost, defaultPort);

    service.launch();

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(service.iniPath()), ServiceProcess::kDefaultTimeoutMs);
    const QSettings ini(service.iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.allKeys(), kIniKeys);
    // The new file lists the keys with empty values. The default port is not written into it,
    // although the service listens there.
    for (const QString &key : kIniKeys)
        QCOMPARE(ini.value(key).toString(), QString());
    // The skip comes after the file checks, which do not need the port, so they run even when
    // another program holds it.
    if (!portFree)
        QSKIP("Another program holds the default port on this machine.");
    QVERIFY(service.waitForListening());
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
    QVERIFY(service.stop());
    QCOMPARE(service.exitCode(), 0);
}

void LifecycleTest::secondInstanceExitsAtOnce()
{
    ServiceProcess service;
    QVERIFY(service.start());
    QTRY_COMPARE_WITH_TIMEOUT(service.companionProcesses().size(), 1, ServiceProcess::kDefaultTimeoutMs);
    QTemporaryDir secondWorkDir;

    // The second instance gets an empty working folder of its own, so any file it creates before
    // it exits can be found below.
    const std::unique_ptr<QProcess> second = service.launchAnotherInstance(secondWorkDir.path());

    QVERIFY(second->waitForFinished(ServiceProcess::kDefaultTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(QDir(secondWorkDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // Still one companion: the second instance neither started another nor ended the one that
    // belongs to the first.
    QCOMPARE(service.companionProcesses().size(), 1);
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
}

void LifecycleTest::crashedInstanceDoesNotBlockTheNext()
{
    ServiceProcess service;
    QVERIFY(service.start());

    // SIGKILL cannot be caught, so the program gets no chance to clean up. Whatever marks it as
    // the running instance must not stop the next start.
    QVERIFY(service.stop(SIGKILL));
    QVERIFY(service.start());

    PageClient page;
    QVERIFY(page.connectTo(service.url()));
}

void LifecycleTest::companionEndsWithACrashedService()
{
    ServiceProcess service;
    QVERIFY(service.start());
    QTRY_COMPARE_WITH_TIMEOUT(service.companionProcesses().size(), 1, ServiceProcess::kDefaultTimeoutMs);

    QVERIFY(service.stop(SIGKILL));

    // The killed service cannot end its companion itself, so the companion has to notice and exit
    // within the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(service.companionProcesses().isEmpty(), ServiceProcess::kDefaultTimeoutMs);
}

void LifecycleTest::portInUseIsFatal()
{
    QTcpServer holder;
    // Port 0 lets the system choose a free port. The holder lives until the end of the test, so
    // the service finds that port taken.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    ServiceProcess service;
    service.setPort(holder.serverPort());

    service.launch();

    QVERIFY(service.waitForExit());
    // A fatal message normally aborts the process, which counts as a crash exit; a nonzero exit
    // code is accepted as well.
    QVERIFY(service.exitStatus() == QProcess::CrashExit || service.exitCode() != 0);
    // The log must contain the message with its level and line ending, which shows that the last
    // line reached the file before the process ended.
    QVERIFY2(service.logText().contains(QStringLiteral(") Fatal: Failed to open web socket server.\r\n")),
             qPrintable(service.logText()));
    QVERIFY(service.companionProcesses().isEmpty());
}

QTEST_GUILESS_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
