#include "pageclient.h"
#include "serviceprocess.h"

#include <QJsonDocument>
#include <QTest>

// What a page, or any local client, may send over its connection and what it gets
// back: the transport's own checks, through the running program.
class PageMessagesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void sendsNothingBeforeInit();
    void refusesPropertyWrites();
    void dropsDebugMessages();
    void limitsIncomingMessageSize_data();
    void limitsIncomingMessageSize();

private:
    // A page that has initialised the channel, or null.
    std::unique_ptr<PageClient> initialisedPage();

    ServiceProcess m_service;
};

void PageMessagesTest::initTestCase()
{
    QVERIFY(m_service.start());
}

void PageMessagesTest::cleanupTestCase()
{
    QVERIFY(m_service.stop());
    QCOMPARE(m_service.exitCode(), 0);
}

std::unique_ptr<PageClient> PageMessagesTest::initialisedPage()
{
    auto page = std::make_unique<PageClient>();
    return page->connectTo(m_service.url()) ? std::move(page) : nullptr;
}

// Signals go to every client the channel knows; one that has not asked for the
// objects yet could not route them (a browser page warns "Unhandled signal").
void PageMessagesTest::sendsNothingBeforeInit()
{
    PageClient early;
    QVERIFY(early.open(m_service.url()));
    // Not handed on: the channel knows no such client yet.
    early.sendRaw(QStringLiteral(R"({"type":6,"object":"dialog","method":"get_actionType","args":["early"],"id":99})"));
    auto other = initialisedPage();
    QVERIFY(other);
    QVERIFY(other->connectSignal(QStringLiteral("send_actionType")));
    QVERIFY(other->call(QStringLiteral("get_actionType"), {QStringLiteral("ping")}));
    QCOMPARE(other->signalTexts(QStringLiteral("send_actionType")), QStringList{"ping"});

    // Frames leave in order: the init reply comes before anything sent to the page later.
    QVERIFY(early.init());
    const QJsonObject first = QJsonDocument::fromJson(early.rawFrames().first().toUtf8()).object();
    QCOMPARE(first.value(QStringLiteral("type")).toInt(), 10);
    QCOMPARE(first.value(QStringLiteral("id")).toInt(), 1);

    QVERIFY(other->call(QStringLiteral("get_actionType"), {QStringLiteral("pong")}));
    QVERIFY(early.waitForSignal(QStringLiteral("send_actionType")));
    QCOMPARE(early.signalTexts(QStringLiteral("send_actionType")), QStringList{"pong"});
}

// One object serves every page: no page may rename it or push values to the others.
void PageMessagesTest::refusesPropertyWrites()
{
    auto writer = initialisedPage();
    QVERIFY(writer);
    const int property = writer->propertyIndex(QStringLiteral("objectName"));
    QVERIFY(property >= 0);
    const QJsonValue before = writer->propertyValue(QStringLiteral("objectName"));
    writer->sendRaw(QStringLiteral(R"({"type":9,"object":"dialog","property":%1,"value":"renamed"})").arg(property));
    QVERIFY(writer->call(QStringLiteral("get_actionType"), {QStringLiteral("ping")}));

    auto reader = initialisedPage();
    QVERIFY(reader);
    QCOMPARE(reader->propertyValue(QStringLiteral("objectName")), before);
    QVERIFY(writer->isOpen());
}

// The channel would write a debug message's text, page text, into the log as it comes.
void PageMessagesTest::dropsDebugMessages()
{
    auto page = initialisedPage();
    QVERIFY(page);
    page->sendRaw(QStringLiteral(R"({"type":5,"data":"card 4000 1234 5678 9010"})"));
    QVERIFY(page->call(QStringLiteral("get_actionType"), {QStringLiteral("ping")}));
    QVERIFY2(!m_service.logText().contains(QStringLiteral("5678")), qPrintable(m_service.logText()));
    QVERIFY(page->isOpen());
}

void PageMessagesTest::limitsIncomingMessageSize_data()
{
    QTest::addColumn<int>("argumentBytes");
    QTest::addColumn<bool>("stays");
    const int limit = 64 * 1024 * 1024;
    QTest::newRow("large image argument") << 16 * 1024 * 1024 << true;
    QTest::newRow("just below the limit") << limit - 1024 << true;
    QTest::newRow("above the limit") << limit + 1 << false;
}

// A message above the limit closes its own connection only, before it is parsed.
void PageMessagesTest::limitsIncomingMessageSize()
{
    QFETCH(int, argumentBytes);
    QFETCH(bool, stays);
    auto sender = initialisedPage();
    auto bystander = initialisedPage();
    QVERIFY(sender && bystander);

    const int id = sender->invoke(QStringLiteral("get_actionType"), {QString(argumentBytes, QLatin1Char('a'))});
    if (stays)
        QVERIFY(sender->waitForResponse(id, 60000));
    else
        QVERIFY(sender->waitForDisconnected(60000));
    QVERIFY(bystander->call(QStringLiteral("get_actionType"), {QStringLiteral("ping")}));
    QVERIFY(m_service.isRunning());
}

QTEST_GUILESS_MAIN(PageMessagesTest)
#include "tst_pagemessages.moc"
