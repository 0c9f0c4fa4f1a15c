#include "enginelogcheck.h"
#include "pageclient.h"
#include "serviceprocess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

namespace {

// The product's page-close delay is 15 s; log times have whole seconds.
const int releaseDelayMs = 15000;
const int releasePollMs = 20;
const int shortestReleaseDelayS = 13;
const int longestReleaseDelayS = 17;
const int secondCloseAtMs = 5000;
const int bothReleasedTimeoutMs = 45000;
const int timerRepeatCheckMs = 31500;

QStringList releaseLines(const ServiceProcess &service)
{
    return engineLines(service.logText(), QStringLiteral("on_timerout"), QStringLiteral("on_timerout:start"));
}

QStringList closeSignalLines(const ServiceProcess &service)
{
    return engineLines(service.logText(), QStringLiteral("getActionType"), quoted("closeSignal"));
}

QDateTime lineTime(const QString &logLine)
{
    return QDateTime::fromString(logLine.mid(1, 19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

qint64 secondsBetween(const QString &earlierLine, const QString &laterLine)
{
    return lineTime(earlierLine).secsTo(lineTime(laterLine));
}

// A running service with a page connected to it, its stand-in calls traced.
struct TracedService
{
    TracedService() { service.setEnvironment(QStringLiteral("QUORL_TRACE"), tracePath()); }

    QString tracePath() const { return service.workDir() + QStringLiteral("/trace.txt"); }

    QString trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool startWithPage()
    {
        return service.start() && page.connectTo(service.url()) && page.connectSignal(QStringLiteral("sendPrintInfo"));
    }

    bool closePage() { return page.call(QStringLiteral("get_actionType"), {QStringLiteral("closeSignal")}); }

    ServiceProcess service;
    PageClient page;
};

}  // namespace

// The page-close action and the release 15 s later. The timed cases run side by
// side: both services get their first "closeSignal" at the same moment, and the
// second one of the twice-closed service comes from a timer while the other cases run.
class PageLifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void closeSignalRepliesNothing();
    void serverOpensWhenCameraLibraryFails();
    void firstRunSwitchesStartAtLoginOn_data();
    void firstRunSwitchesStartAtLoginOn();
    void releaseFollowsTheLastCloseSignal();
    void releaseRunsOncePerCloseSignal();
    void pageGoneWithoutCloseSignalIsReleased();
    void shutdownReleasesEveryHandle();

private:
    TracedService m_closedOnce;
    TracedService m_closedTwice;
    QElapsedTimer m_sinceFirstClose;
    // A page that went away without "closeSignal", and when its release showed in the log.
    TracedService m_pageGone;
    QElapsedTimer m_sincePageGone;
    qint64 m_pageGoneReleasedAtMs = -1;
};

void PageLifecycleTest::initTestCase()
{
    QVERIFY(m_closedOnce.startWithPage());
    QVERIFY(m_closedTwice.startWithPage());
    QVERIFY(m_pageGone.startWithPage());
    m_sincePageGone.start();
    m_pageGone.page.close();
    auto *releaseWatch = new QTimer(this);
    connect(releaseWatch, &QTimer::timeout, this, [this, releaseWatch] {
        if (releaseLines(m_pageGone.service).isEmpty())
            return;
        m_pageGoneReleasedAtMs = m_sincePageGone.elapsed();
        releaseWatch->stop();
    });
    releaseWatch->start(releasePollMs);
    QVERIFY(m_closedOnce.closePage());
    QVERIFY(m_closedTwice.closePage());
    m_sinceFirstClose.start();
    // Sent from here, not from a timer: the test functions in between start and stop services and
    // can hold this loop long enough on a loaded machine that a timer's close came after the release.
    QTest::qWait(secondCloseAtMs);
    m_closedTwice.page.invoke(QStringLiteral("get_actionType"), {QStringLiteral("closeSignal")});
}

void PageLifecycleTest::cleanupTestCase()
{
    for (TracedService *traced : {&m_closedOnce, &m_closedTwice, &m_pageGone}) {
        if (traced->service.isRunning())
            QVERIFY(traced->service.stop());
    }
}

void PageLifecycleTest::closeSignalRepliesNothing()
{
    QVERIFY(m_closedOnce.page.signalTexts(QStringLiteral("sendPrintInfo")).isEmpty());
    const QString log = m_closedOnce.service.logText();
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted("closeSignal")).size(), 1);
    QCOMPARE(engineLines(log, QStringLiteral("getActionType"), quoted("closeSignal:done")).size(), 1);
}

void PageLifecycleTest::serverOpensWhenCameraLibraryFails()
{
    TracedService failing;
    QTemporaryDir rigFolder;
    const QString rigPath = rigFolder.filePath(QStringLiteral("rig.json"));
    QFile rig(rigPath);
    QVERIFY(rig.open(QIODevice::WriteOnly));
    rig.write(R"({"fail": {"QuorlGlobal_InitDevs": true}})");
    rig.close();
    failing.service.setEnvironment(QStringLiteral("QUORL_RIG"), rigPath);

    QVERIFY(failing.startWithPage());
    QVERIFY(failing.page.call(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")}));
    QCOMPARE(failing.page.signalTexts(QStringLiteral("sendPrintInfo")), QStringList{"currentVersion:v20181106qz"});

    const QString log = failing.service.logText();
    QCOMPARE(engineLines(log, QStringLiteral("quorl_socket"), QStringLiteral("QuorlGlobal_InitDevs:fail")).size(), 1);
    QVERIFY(!log.contains(QStringLiteral("QuorlGlobal_InitFaceDetect")));
    QVERIFY(failing.service.stop());
    QCOMPARE(failing.service.exitCode(), 0);
}

void PageLifecycleTest::firstRunSwitchesStartAtLoginOn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("entryWritten");
    QTest::addColumn<QString>("storedAtExit");
    QTest::newRow("first run") << QString() << true << "true";
    QTest::newRow("switched off before") << "false" << false << "false";
    QTest::newRow("switched on before") << "true" << false << "true";
}

void PageLifecycleTest::firstRunSwitchesStartAtLoginOn()
{
    QFETCH(QString, stored);
    QFETCH(bool, entryWritten);
    QFETCH(QString, storedAtExit);

    ServiceProcess service;
    if (!stored.isEmpty())
        service.setIniValue(QStringLiteral("https/s_isAutoStart"), stored);
    QVERIFY(service.start());

    const QString entryPath = service.environment().value(QStringLiteral("XDG_CONFIG_HOME"))
                              + QStringLiteral("/autostart/quorl_socket.desktop");
    QCOMPARE(QFile::exists(entryPath), entryWritten);
    if (entryWritten) {
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString program = QFileInfo(service.programPath()).canonicalFilePath();
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("[Desktop Entry]")));
        QVERIFY2(lines.contains(QStringLiteral("Exec=\"%1\"").arg(program)), qPrintable(lines.join('\n')));
    }

    QVERIFY(service.stop());
    QCOMPARE(QSettings(service.iniPath(), QSettings::IniFormat).value(QStringLiteral("https/s_isAutoStart")).toString(),
             storedAtExit);
}

void PageLifecycleTest::releaseFollowsTheLastCloseSignal()
{
    QTRY_VERIFY_WITH_TIMEOUT(!releaseLines(m_closedOnce.service).isEmpty()
                                 && !releaseLines(m_closedTwice.service).isEmpty(),
                             bothReleasedTimeoutMs);

    const QString onceRelease = releaseLines(m_closedOnce.service).first();
    const qint64 onceDelay = secondsBetween(closeSignalLines(m_closedOnce.service).first(), onceRelease);
    QVERIFY2(onceDelay >= shortestReleaseDelayS && onceDelay <= longestReleaseDelayS, qPrintable(onceRelease));
    QCOMPARE(engineLines(m_closedOnce.service.logText(), QStringLiteral("on_timerout"), QStringLiteral(":done")).size(),
             1);

    const QStringList closes = closeSignalLines(m_closedTwice.service);
    QCOMPARE(closes.size(), 2);
    const QString twiceRelease = releaseLines(m_closedTwice.service).first();
    const qint64 twiceDelay = secondsBetween(closes.last(), twiceRelease);
    QVERIFY2(twiceDelay >= shortestReleaseDelayS && twiceDelay <= longestReleaseDelayS, qPrintable(twiceRelease));
    QVERIFY(secondsBetween(closes.first(), twiceRelease) > longestReleaseDelayS);
}

void PageLifecycleTest::releaseRunsOncePerCloseSignal()
{
    // A timer left running would release again one delay after the first release.
    QTest::qWait(int(timerRepeatCheckMs - m_sinceFirstClose.elapsed()));
    QCOMPARE(releaseLines(m_closedOnce.service).size(), 1);
}

// A closed tab or a crashed browser sends no "closeSignal": the last page's
// connection ending starts the same release, never before the 15 s are up.
void PageLifecycleTest::pageGoneWithoutCloseSignalIsReleased()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_pageGoneReleasedAtMs >= 0, bothReleasedTimeoutMs);
    QVERIFY2(m_pageGoneReleasedAtMs >= releaseDelayMs, qPrintable(QString::number(m_pageGoneReleasedAtMs)));
    const QString log = m_pageGone.service.logText();
    QCOMPARE(engineLines(log, QStringLiteral("lastPageDisconnected"), QStringLiteral("lastPageDisconnected")).size(),
             1);
    QCOMPARE(engineLines(log, QStringLiteral("on_timerout"), QStringLiteral(":done")).size(), 1);
}

void PageLifecycleTest::shutdownReleasesEveryHandle()
{
    for (TracedService *traced : {&m_closedOnce, &m_closedTwice, &m_pageGone}) {
        QVERIFY(traced->service.stop());
        QCOMPARE(traced->service.exitCode(), 0);
        QCOMPARE(engineLines(traced->service.logText(), QStringLiteral("~quorl_socket"),
                             QStringLiteral("QuorlGlobal_DeinitDevs"))
                     .size(),
                 1);
        const QString trace = traced->trace();
        QVERIFY(trace.contains(QStringLiteral("QuorlGlobal_DeinitDevs")));
        QVERIFY2(!trace.contains(QStringLiteral("ERROR ")), qPrintable(trace));
    }
}

QTEST_GUILESS_MAIN(PageLifecycleTest)
#include "tst_pagelifecycle.moc"
