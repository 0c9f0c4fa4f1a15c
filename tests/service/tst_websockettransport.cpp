#include "websockettransport.h"

#include <QAbstractEventDispatcher>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

namespace {

// Keeps the event loop from ever waiting: each event it handles posts the next one, as
// threads that answer without pause would.
class PostedEventChain : public QObject
{
public:
    void start()
    {
        m_running = true;
        postNext();
    }
    void stop() { m_running = false; }

private:
    void postNext()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_running)
                    postNext();
            },
            Qt::QueuedConnection);
    }

    bool m_running = false;
};

QJsonObject numbered(int n)
{
    return {{QStringLiteral("type"), 1}, {QStringLiteral("n"), n}};
}

QString compact(int n)
{
    return QStringLiteral("{\"n\":%1,\"type\":1}").arg(n);
}

}  // namespace

// A page's frames leave in the order they were queued, whether or not the GUI thread's
// event loop gets to wait, and a page that is gone before they leave is skipped.
class WebSocketTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framesLeaveInOrder_data();
    void framesLeaveInOrder();
    void aPageGoneBeforeItsFramesLeftIsSkipped();
    void aPageLastMessagesAreHandledBeforeItsTransportGoes();

private:
    // Runs the event loop as the service does (waiting when nothing is left) until the page
    // has received `count` frames or the deadline passed.
    bool waitForFrames(int count);

    QWebSocketServer m_server{QStringLiteral("transport test"), QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> m_page;
    QPointer<WebSocketTransport> m_transport;
    QStringList m_received;
    int m_waits = 0;
};

void WebSocketTransportTest::initTestCase()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    WebSocketTransport::sendFromEventLoop(dispatcher);
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++m_waits; });
}

void WebSocketTransportTest::init()
{
    m_received.clear();
    m_page = std::make_unique<QWebSocket>();
    connect(m_page.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString &frame) { m_received.append(frame); });
    QSignalSpy accepted(&m_server, &QWebSocketServer::newConnection);
    m_page->open(m_server.serverUrl());
    QVERIFY(accepted.wait(5000));
    m_transport = new WebSocketTransport(m_server.nextPendingConnection());
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), QAbstractSocket::ConnectedState, 5000);
}

void WebSocketTransportTest::cleanup()
{
    m_page.reset();
    delete m_transport;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool WebSocketTransportTest::waitForFrames(int count)
{
    QSignalSpy arrived(m_page.get(), &QWebSocket::textMessageReceived);
    QDeadlineTimer deadline(5000);
    while (m_received.size() < count && !deadline.hasExpired())
        arrived.wait(static_cast<int>(deadline.remainingTime()));
    return m_received.size() >= count;
}

void WebSocketTransportTest::framesLeaveInOrder_data()
{
    QTest::addColumn<bool>("loopKeptBusy");
    QTest::newRow("the loop waits when nothing is left") << false;
    QTest::newRow("posted events keep the loop from waiting") << true;
}

void WebSocketTransportTest::framesLeaveInOrder()
{
    QFETCH(bool, loopKeptBusy);
    PostedEventChain chain;
    if (loopKeptBusy)
        chain.start();
    m_waits = 0;

    for (int n = 1; n <= 3; ++n)
        m_transport->sendMessage(numbered(n));
    QVERIFY(waitForFrames(3));

    QCOMPARE(m_received, (QStringList{compact(1), compact(2), compact(3)}));
    if (loopKeptBusy)
        QCOMPARE(m_waits, 0);
    chain.stop();
}

void WebSocketTransportTest::aPageGoneBeforeItsFramesLeftIsSkipped()
{
    PostedEventChain chain;
    chain.start();
    m_transport->sendMessage(numbered(1));
    delete m_transport;
    chain.stop();

    // The loop turns until it waits, and would send the page's frames then if the transport
    // still stood in the list.
    QEventLoop untilItWaits;
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &untilItWaits,
            &QEventLoop::quit);
    QTimer::singleShot(5000, &untilItWaits, &QEventLoop::quit);
    m_waits = 0;
    untilItWaits.exec();
    QVERIFY(m_waits > 0);
    QVERIFY(m_received.isEmpty());
}

// A page that sends and drops its connection at once (a tab closed right after a call): the
// messages, handed on from posted events, all reach the channel in order before the transport goes.
void WebSocketTransportTest::aPageLastMessagesAreHandledBeforeItsTransportGoes()
{
    QList<int> handled;
    connect(m_transport, &QWebChannelAbstractTransport::messageReceived, this,
            [&handled](const QJsonObject &message) { handled.append(message.value(QStringLiteral("id")).toInt()); });
    for (int id = 1; id <= 3; ++id)
        m_page->sendTextMessage(QStringLiteral("{\"type\":%1,\"id\":%2}").arg(id == 1 ? 3 : 6).arg(id));
    m_page->flush();
    m_page->abort();

    QTRY_VERIFY_WITH_TIMEOUT(m_transport.isNull(), 5000);
    QCOMPARE(handled, (QList<int>{1, 2, 3}));
}

QTEST_GUILESS_MAIN(WebSocketTransportTest)
#include "tst_websockettransport.moc"
