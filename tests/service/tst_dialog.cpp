/*
 * Talks to the running service as a web page would, over a web socket and the web channel
 * protocol, and checks what comes back. One service process is started for the whole class and
 * shared by its tests, except for one test that needs a service no page has listened to yet. The
 * tests open their own PageClient connections, listen to the signals they expect, call methods of
 * the published object and then compare the texts received. Order matters throughout: a page has
 * to listen before it makes the call whose reply it wants to see.
 */
#include "pageclient.h"
#include "serviceprocess.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

// The published object "dialog" and its transport, through the running program.
class DialogTest : public QObject
{
    Q_OBJECT
private slots:
    // Also puts an ordinary file named plainfile into the working folder. No folder can be created
    // below a file, so paths such as plainfile/sub give the tests a failure that does not depend
    // on user rights.
    void initTestCase();
    void cleanupTestCase();

    void publishesDialogWithAllMethodsAndSignals();
    void echoesEveryRequest_data();
    void echoesEveryRequest();
    void answersConfigCommands_data();
    void answersConfigCommands();
    void dropsMalformedFramesAndKeepsTheConnection_data();
    void dropsMalformedFramesAndKeepsTheConnection();
    void sendsEveryReplyToEveryPage();
    void engineRepliesReachThePagesTheChannelSendsTo();
    void closingOnePageLeavesTheOthersWorking();

private:
    // Shared by the tests, so its settings and the signals pages have listened to carry over from
    // one test to the next.
    std::unique_ptr<ServiceProcess> m_service;
};

void DialogTest::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->start());
    QFile plainFile(m_service->workDir() + QStringLiteral("/plainfile"));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
}

// A clean exit also tells that the sanitizers found nothing during the run.
void DialogTest::cleanupTestCase()
{
    QVERIFY(m_service->stop());
    QCOMPARE(m_service->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_service->exitCode(), 0);
}

// Pins the interface that pages rely on. The names are compared as ordered lists, so adding,
// removing, renaming or reordering a method or signal fails here.
void DialogTest::publishesDialogWithAllMethodsAndSignals()
{
    PageClient page;
    QVERIFY(page.connectTo(m_service->url()));

    // Members that come with QObject and are published along with the class's own. They are
    // removed so the lists below hold just what the dialog adds.
    const QStringList inherited{QStringLiteral("deleteLater"), QStringLiteral("destroyed"),
                                QStringLiteral("objectNameChanged")};
    QStringList methods = page.methodNames();
    QStringList signalNames = page.signalNames();
    for (const QString &name : inherited) {
        methods.removeAll(name);
        signalNames.removeAll(name);
    }
    // The list stands in parentheses because the preprocessor would otherwise take its commas as
    // separators between macro arguments.
    QCOMPARE(methods, (QStringList{"html_loaded", "devChanged", "photoBtnClicked", "get_actionType",
                                   "get_functionTypes", "set_configValue"}));
    QCOMPARE(signalNames,
             (QStringList{"sendPrintInfo", "send_priImgData", "send_subImgData", "send_IRImgData", "send_priPhotoData",
                          "send_subPhotoData", "send_imaData3", "send_close", "send_devName", "send_resolutionList",
                          "send_modelList", "send_htmlLoaded", "send_devChanged", "send_devChanged2",
                          "send_resolutionChanged", "send_photoBtnClicked", "send_actionType", "send_functionTypes"}));
    // Looked up by full signature, which also pins the parameter types; the name lists above would
    // not notice a changed parameter.
    QVERIFY(page.signalIndex(QStringLiteral("send_devChanged2(QString,QString)")) >= 0);
    QVERIFY(page.signalIndex(QStringLiteral("send_close()")) >= 0);
}

void DialogTest::echoesEveryRequest_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QStringList>("echoedArgs");
    QTest::newRow("html_loaded") << "html_loaded" << QStringList{"layout"} << "send_htmlLoaded"
                                 << QStringList{"layout"};
    QTest::newRow("devChanged") << "devChanged" << QStringList{"primaryDev_:cam"} << "send_devChanged"
                                << QStringList{"primaryDev_:cam"};
    QTest::newRow("photoBtnClicked") << "photoBtnClicked" << QStringList{"subDev_"} << "send_photoBtnClicked"
                                     << QStringList{"subDev_"};
    // An action that answers nothing when no reader runs.
    QTest::newRow("get_actionType") << "get_actionType" << QStringList{"StopICCard"} << "send_actionType"
                                    << QStringList{"StopICCard"};
    QTest::newRow("get_functionTypes four") << "get_functionTypes" << QStringList{"priRecord", "/tmp/a.mp4", "1", "x"}
                                            << "send_functionTypes" << QStringList{"priRecord", "/tmp/a.mp4", "1", "x"};
    // Missing arguments come back as empty texts, so the echo has four values however few were
    // sent: closeSignal alone returns as closeSignal and three empty texts.
    QTest::newRow("get_functionTypes one") << "get_functionTypes" << QStringList{"closeSignal"} << "send_functionTypes"
                                           << QStringList{"closeSignal", "", "", ""};
    QTest::newRow("get_functionTypes two")
        << "get_functionTypes" << QStringList{"a", "b"} << "send_functionTypes" << QStringList{"a", "b", "", ""};
    QTest::newRow("text with Chinese") << "get_actionType" << QStringList{"跨浏览器"} << "send_actionType"
                                       << QStringList{"跨浏览器"};
}

void DialogTest::echoesEveryRequest()
{
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(QString, echo);
    QFETCH(QStringList, echoedArgs);
    PageClient page;
    QVERIFY(page.connectTo(m_service->url()));
    // Listening to all signals gives the zero count of sendPrintInfo below its meaning; a page
    // that did not listen could miss an unwanted reply.
    QVERIFY(page.connectAllSignals());

    QVERIFY(page.call(method, args));

    // The expected value is a list with one entry, so an echo sent twice fails as well as a wrong
    // one.
    QCOMPARE(page.signalArgTexts(echo), QList<QStringList>{echoedArgs});
    QCOMPARE(page.signalCount(QStringLiteral("sendPrintInfo")), 0);
    // Parsing a frame and writing it again in compact form must give the same bytes. Extra white
    // space or keys in another order than QJsonDocument writes would show up here.
    for (const QString &frame : page.rawFrames()) {
        const QByteArray compact = QJsonDocument::fromJson(frame.toUtf8()).toJson(QJsonDocument::Compact);
        QCOMPARE(frame.toUtf8(), compact);
    }
}

void DialogTest::answersConfigCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("createdFolder");
    // The rows need the folder of the running service. This works because Qt Test runs
    // initTestCase() before it asks for the data of a test.
    const QString work = m_service->workDir();
    const QString unwritable = work + QStringLiteral("/plainfile/sub");
    // Backslashes become slashes, and the reply keeps the path relative as it was sent, while the
    // folder itself appears below the service's working folder.
    QTest::newRow("savePath with backslashes")
        << "set_savePath:photos\\day1" << QStringList{"set_savePath:photos/day1"} << work + "/photos/day1";
    QTest::newRow("savePath existing") << "set_savePath:" + work << QStringList{"set_savePath:" + work} << work;
    QTest::newRow("savePath absolute new") << "set_savePath:" + work + "\\abs\\new"
                                           << QStringList{"set_savePath:" + work + "/abs/new"} << work + "/abs/new";
    QTest::newRow("savePath cannot be created")
        << "set_savePath:" + unwritable << QStringList{"set_savePath:createPathFail"} << QString();
    QTest::newRow("savePath empty") << "set_savePath:" << QStringList{"set_savePath:createPathFail"} << QString();
    QTest::newRow("saveName") << "set_saveName:scan01" << QStringList{"set_saveName:scan01"} << QString();
    QTest::newRow("saveName empty") << "set_saveName:" << QStringList{"set_saveName:"} << QString();
    // The prefix set_saveName: has 13 characters. Taking 13 characters off the front of this
    // 17-character command leaves :abc, which matches the two colons in the expected reply.
    QTest::newRow("prefix in the middle") << "xset_saveName:abc" << QStringList{"set_saveName::abc"} << QString();
    QTest::newRow("idinfoSavePath") << "set_idinfoSavePath:id\\cards" << QStringList{"set_idinfoSavePath:id/cards"}
                                    << work + "/id/cards";
    // A folder that cannot be created is reported as set_savePath:createPathFail for all three
    // path commands, so a page cannot tell from the text which of them failed.
    QTest::newRow("idinfoSavePath cannot be created")
        << "set_idinfoSavePath:" + unwritable << QStringList{"set_savePath:createPathFail"} << QString();
    // The success reply is spelled set_figerinfoSavePath, unlike the command. Pages compare this
    // text, so the spelling is part of the interface.
    QTest::newRow("fingerinfoSavePath") << "set_fingerinfoSavePath:finger"
                                        << QStringList{"set_figerinfoSavePath:finger"} << work + "/finger";
    QTest::newRow("fingerinfoSavePath empty")
        << "set_fingerinfoSavePath:" << QStringList{"set_savePath:createPathFail"} << QString();
    // A command that is not recognised gets no reply at all, not an error text. The next row shows
    // that upper and lower case count.
    QTest::newRow("unknown command") << "set_savePth:x" << QStringList{} << QString();
    QTest::newRow("prefix in other case") << "SET_SAVEPATH:x" << QStringList{} << QString();
}

void DialogTest::answersConfigCommands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, replies);
    QFETCH(QString, createdFolder);
    PageClient page;
    QVERIFY(page.connectTo(m_service->url()));
    QVERIFY(page.connectSignal(QStringLiteral("sendPrintInfo")));

    QVERIFY(page.call(QStringLiteral("set_configValue"), {command}));

    // An empty list of expected replies is a real check too: it fails if an unknown command is
    // answered.
    QCOMPARE(page.signalTexts(QStringLiteral("sendPrintInfo")), replies);
    if (!createdFolder.isEmpty())
        QVERIFY2(QFileInfo(createdFolder).isDir(), qPrintable(createdFolder));
}

void DialogTest::dropsMalformedFramesAndKeepsTheConnection_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("plain words") << "hello service";
    QTest::newRow("JSON array") << "[1,2]";
    QTest::newRow("bare number") << "42";
    QTest::newRow("broken object") << "{\"type\":6,";
    QTest::newRow("empty") << "";
}

void DialogTest::dropsMalformedFramesAndKeepsTheConnection()
{
    QFETCH(QString, frame);
    PageClient page;
    QVERIFY(page.connectTo(m_service->url()));
    QVERIFY(page.connectSignal(QStringLiteral("send_actionType")));

    // The bad frame and the call travel over the same socket in order, so the answer to the call
    // shows that the service got past the bad frame and kept the connection.
    page.sendRaw(frame);
    QVERIFY(page.call(QStringLiteral("get_actionType"), {QStringLiteral("after")}));

    QVERIFY(page.isOpen());
    QCOMPARE(page.signalTexts(QStringLiteral("send_actionType")), QStringList{"after"});
}

void DialogTest::sendsEveryReplyToEveryPage()
{
    PageClient first;
    PageClient second;
    QVERIFY(first.connectTo(m_service->url()));
    QVERIFY(second.connectTo(m_service->url()));
    QVERIFY(first.connectSignal(QStringLiteral("sendPrintInfo")));
    QVERIFY(second.connectSignal(QStringLiteral("sendPrintInfo")));

    // The calls are made one after the other, which fixes the order of the two replies that both
    // pages must see.
    QVERIFY(first.call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:fromFirst")}));
    QVERIFY(second.call(QStringLiteral("set_configValue"), {QStringLiteral("set_saveName:fromSecond")}));

    const QStringList both{"set_saveName:fromFirst", "set_saveName:fromSecond"};
    // The second reply is caused by the other page, so this page has to wait until both have
    // arrived before its list is compared.
    QVERIFY(first.waitForSignal(QStringLiteral("sendPrintInfo"), 2));
    QCOMPARE(first.signalTexts(QStringLiteral("sendPrintInfo")), both);
    QCOMPARE(second.signalTexts(QStringLiteral("sendPrintInfo")), both);
}

// Until a page listens to the reply signal no page gets it; then every page that joined the
// channel does, whether it listens or not, and a socket that never joined gets nothing.
void DialogTest::engineRepliesReachThePagesTheChannelSendsTo()
{
    // Needs a fresh process: earlier tests have already listened to sendPrintInfo on the shared
    // one, which would spoil the stage where nobody listens.
    ServiceProcess service;
    QVERIFY(service.start());
    PageClient calling;
    PageClient listening;
    PageClient notJoined;
    QVERIFY(calling.connectTo(service.url()));
    QVERIFY(listening.connectTo(service.url()));
    // Opens the socket without joining the channel, unlike connectTo() on the other two pages.
    QVERIFY(notJoined.open(service.url()));
    const QString reply = QStringLiteral("sendPrintInfo");

    // Nobody listens yet, so this reply must reach no page. The same request is repeated below,
    // after one page has begun to listen.
    QVERIFY(calling.call(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")}));
    QVERIFY(listening.connectSignal(reply));
    // Its own call behind the connect frame makes sure the service has taken that in.
    QVERIFY(listening.call(QStringLiteral("get_actionType"), {QStringLiteral("StopICCard")}));
    QVERIFY(calling.call(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")}));
    QVERIFY(listening.waitForSignal(reply));

    // The calling page asked twice but gets one reply, the second. It gets that one although it
    // never listened itself, because another page did.
    QCOMPARE(calling.signalCount(reply), 1);
    QCOMPARE(listening.signalCount(reply), 1);
    QVERIFY(calling.signalTexts(reply).first().startsWith(QStringLiteral("currentVersion:")));
    QCOMPARE(listening.signalTexts(reply), calling.signalTexts(reply));
    for (const QString &frame : calling.rawFrames()) {
        const QByteArray compact = QJsonDocument::fromJson(frame.toUtf8()).toJson(QJsonDocument::Compact);
        QCOMPARE(frame.toUtf8(), compact);
    }
    // Read last, after the replies have reached the other two pages.
    QVERIFY(notJoined.rawFrames().isEmpty());
    QVERIFY(service.stop());
}

void DialogTest::closingOnePageLeavesTheOthersWorking()
{
    PageClient leaving;
    PageClient staying;
    QVERIFY(leaving.connectTo(m_service->url()));
    QVERIFY(staying.connectTo(m_service->url()));
    QVERIFY(leaving.connectSignal(QStringLiteral("send_actionType")));
    QVERIFY(staying.connectSignal(QStringLiteral("send_actionType")));

    leaving.close();
    // The close has to be complete before the next call, or the test would not show how the
    // service replies once a page is gone.
    QVERIFY(leaving.waitForDisconnected());
    QVERIFY(staying.call(QStringLiteral("get_actionType"), {QStringLiteral("closeSignal")}));
    // Joins after the other page has left, to show that the service still accepts new pages. Its
    // call must also reach the page that stayed, which therefore sees closeSignal and then again.
    PageClient newcomer;
    QVERIFY(newcomer.connectTo(m_service->url()));
    QVERIFY(newcomer.connectSignal(QStringLiteral("send_actionType")));
    QVERIFY(newcomer.call(QStringLiteral("get_actionType"), {QStringLiteral("again")}));

    QVERIFY(staying.waitForSignal(QStringLiteral("send_actionType"), 2));
    QCOMPARE(staying.signalTexts(QStringLiteral("send_actionType")), (QStringList{"closeSignal", "again"}));
    QVERIFY(staying.isOpen());
}

QTEST_GUILESS_MAIN(DialogTest)
#include "tst_dialog.moc"
