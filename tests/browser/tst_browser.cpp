/*
 * Runs a headless Chromium against the real service process and checks what a counter page and the
 * service exchange over the web channel. Set-up fills a temporary folder with the page and the
 * channel script, then starts the service, the page server and the browser; the test functions
 * share these three and open tabs of their own. The page keeps its progress in JavaScript globals
 * such as state, texts and frames, which the tests poll or evaluate from outside. Clean-up closes
 * the browser first, then stops the service and looks at its exit code.
 */
#include "headlessbrowser.h"
#include "pageserver.h"
#include "serviceprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>

#include <memory>

namespace {

// Resolves through the rule that initTestCase hands to the browser, so the page loads from this
// machine while its origin names another host.
const QString foreignHost = QStringLiteral("counter.example");

}  // namespace

// A counter page in a real browser, with the channel's own JavaScript client as
// Qt Web Channel installs it, against the running program.
class BrowserTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageDrivesTheCounter();
    void pageOfAForeignHostIsRefused();

private:
    QUrl pageUrl(const QString &host = QStringLiteral("127.0.0.1")) const;
    QString openReadyPage();
    QJsonValue evaluate(const QString &tab, const QString &expression);

    // Declared before the servers and so destroyed after them: the folder outlives the PageServer
    // that reads from it.
    QTemporaryDir m_pages;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<PageServer> m_pageServer;
    std::unique_ptr<HeadlessBrowser> m_browser;
};

void BrowserTest::initTestCase()
{
    if (HeadlessBrowser::program().isEmpty())
        QSKIP("chromium is not installed");

    // The page loads qwebchannel.js exactly as the installed library carries it. The script is a
    // resource of that library: naming its class makes this program load it, whatever else it links.
    QCOMPARE(QWebChannel::staticMetaObject.className(), "QWebChannel");
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(channelScript.open(QIODevice::ReadOnly));
    QFile served(m_pages.filePath(QStringLiteral("qwebchannel.js")));
    QVERIFY(served.open(QIODevice::WriteOnly));
    // write() returns the number of bytes or -1, so an empty script fails here just like a write
    // error.
    QVERIFY(served.write(channelScript.readAll()) > 0);
    // Closing flushes the buffered bytes; without it the page could be served a cut script.
    served.close();
    QVERIFY(QFile::copy(QStringLiteral(QUORL_SOURCE_DIR "/tests/browser/counterpage.html"),
                        m_pages.filePath(QStringLiteral("counterpage.html"))));

    m_service = std::make_unique<ServiceProcess>();
    const QString photoFolder = m_service->homeDir() + QStringLiteral("/photos");
    QVERIFY(QDir().mkpath(photoFolder));
    // Set before start(), so the process finds it when it comes up. pageDrivesTheCounter compares
    // the folder of the saved photo with this path.
    m_service->setIniValue(QStringLiteral("https/savePath"), photoFolder);
    QVERIFY(m_service->start());

    m_pageServer = std::make_unique<PageServer>(m_pages.path());
    QVERIFY(m_pageServer->listen());
    m_browser = std::make_unique<HeadlessBrowser>(
        QStringList{QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1").arg(foreignHost)});
    QVERIFY(m_browser->start());
}

// A clean exit also tells that the sanitizers found nothing during the run.
void BrowserTest::cleanupTestCase()
{
    m_browser.reset();
    // Still null when initTestCase skipped or failed before creating it; Qt Test runs this
    // clean-up in that case too.
    if (!m_service)
        return;
    QVERIFY(m_service->stop());
    QCOMPARE(m_service->exitCode(), 0);
}

QUrl BrowserTest::pageUrl(const QString &host) const
{
    QUrl url = m_pageServer->url(QStringLiteral("counterpage.html"), host);
    // The page comes from the page server's port but has to talk to the service's, so the latter
    // travels in the query: port 9000 gives counterpage.html?port=9000.
    url.setQuery(QStringLiteral("port=%1").arg(m_service->port()));
    return url;
}

QString BrowserTest::openReadyPage()
{
    // An unopened tab and a page that never gets ready both end as an empty string, so callers
    // need one isEmpty() check.
    const QString tab = m_browser->openPage(pageUrl());
    if (tab.isEmpty() || !m_browser->waitFor(tab, QStringLiteral("window.state === 'ready'")))
        return QString();
    return tab;
}

QJsonValue BrowserTest::evaluate(const QString &tab, const QString &expression)
{
    return m_browser->evaluate(tab, expression);
}

void BrowserTest::pageDrivesTheCounter()
{
    const QString tab = openReadyPage();
    QVERIFY(!tab.isEmpty());

    // Every method's promise resolves empty: the replies come as signals.
    QCOMPARE(evaluate(tab, QStringLiteral("dialog.get_actionType('getVersion').then(result => result === null)")),
             QJsonValue(true));
    QVERIFY(m_browser->waitFor(tab, QStringLiteral("texts.includes('currentVersion:v20181106qz')")));

    QCOMPARE(evaluate(tab, QStringLiteral("dialog.html_loaded('two').then(() => true)")), QJsonValue(true));
    QVERIFY(m_browser->waitFor(
        tab, QStringLiteral("frames.send_priImgData.count >= 3 && frames.send_subImgData.count >= 3")));
    // The page holds the frame as Base64 text. Text that is no JPEG decodes to a null image, which
    // the next check catches.
    const QImage preview = QImage::fromData(
        QByteArray::fromBase64(evaluate(tab, QStringLiteral("frames.send_priImgData.last")).toString().toLatin1()),
        "JPG");
    QVERIFY(!preview.isNull());

    // A second page that joins while the previews run gets them without a word in its console.
    const QString joining = openReadyPage();
    QVERIFY(!joining.isEmpty());
    QVERIFY(m_browser->waitFor(joining, QStringLiteral("frames.send_priImgData.count >= 3")));
    QCOMPARE(m_browser->consoleProblems(joining), QStringList());

    QCOMPARE(evaluate(tab, QStringLiteral("dialog.photoBtnClicked('primaryDev_').then(() => true)")), QJsonValue(true));
    // Exactly one, unlike the preview counts, which keep growing: a click brings a single photo.
    QVERIFY(m_browser->waitFor(tab, QStringLiteral("frames.send_priPhotoData.count === 1")));
    QVERIFY(!QImage::fromData(QByteArray::fromBase64(
                                  evaluate(tab, QStringLiteral("frames.send_priPhotoData.last")).toString().toLatin1()),
                              "JPG")
                 .isNull());
    QCOMPARE(evaluate(tab, QStringLiteral("dialog.get_actionType('savePhotoPriDev').then(() => true)")),
             QJsonValue(true));
    QVERIFY(m_browser->waitFor(tab, QStringLiteral("texts.some(text => text.startsWith('savePhoto_success:'))")));
    // Keeps all that follows the first colon, further colons included:
    // "savePhoto_success:/tmp/photos/a.jpg" becomes "/tmp/photos/a.jpg".
    const QString saved = evaluate(tab, QStringLiteral("texts.find(text => text.startsWith('savePhoto_success:'))"))
                              .toString()
                              .section(QLatin1Char(':'), 1);
    QCOMPARE(QFileInfo(saved).absolutePath(), m_service->homeDir() + QStringLiteral("/photos"));
    QVERIFY(!QImage(saved, "JPG").isNull());

    QCOMPARE(evaluate(tab, QStringLiteral("dialog.get_actionType('closeSignal').then(() => true)")), QJsonValue(true));
    // Polled, because the promise may resolve before the log line can be read.
    QTRY_VERIFY(m_service->logText().contains(QStringLiteral("quorl_socket::getActionType \"closeSignal\"")));
    QCOMPARE(evaluate(tab, QStringLiteral("window.state")), QJsonValue(QStringLiteral("ready")));

    QCOMPARE(m_browser->consoleProblems(tab), QStringList());
    QCOMPARE(m_browser->consoleProblems(joining), QStringList());
}

// The same page from a host that is not this machine: the handshake is refused and logged.
void BrowserTest::pageOfAForeignHostIsRefused()
{
    const QUrl url = pageUrl(foreignHost);
    const QString tab = m_browser->openPage(url);
    // The page itself loads from the foreign host; what gets refused is its connection to the
    // service.
    QVERIFY(!tab.isEmpty());
    QVERIFY(m_browser->waitFor(tab, QStringLiteral("window.state === 'refused'")));
    // typeof gives the string "undefined" for a missing global instead of throwing, so this proves
    // that no channel object was set up.
    QCOMPARE(evaluate(tab, QStringLiteral("typeof window.dialog")), QJsonValue(QStringLiteral("undefined")));
    // The port is the page server's, since an origin names where the page came from, not where it
    // connects to.
    const QString origin = QStringLiteral("http://%1:%2").arg(foreignHost).arg(url.port());
    QTRY_VERIFY(m_service->logText().contains(
        QStringLiteral(" info: Refused a page connection from origin %1\r\n").arg(origin)));
}

QTEST_GUILESS_MAIN(BrowserTest)
#include "tst_browser.moc"
