#include "pagelistener.h"
#include "websockettransport.h"

#include <QAbstractEventDispatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpSocket>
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

// A page's frames leave whole and in the order they were queued, whether or not the GUI thread's
// event loop gets to wait, between the WebSocket's own frames, and a page that is gone before
// they leave is skipped.
class WebSocketTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framesLeaveInOrder_data();
    void framesLeaveInOrder();
    void framesOfEveryLengthArriveWhole_data();
    void framesOfEveryLengthArriveWhole();
    void theWebSocketsOwnFramesGoBetweenWholeFrames();
    void aConnectionWithoutHandshakeIsClosedAfterTheTimeout();
    void aPageGoneBeforeItsFramesLeftIsSkipped();
    void aPageLastMessagesAreHandledBeforeItsTransportGoes();

private:
    // Runs the event loop as the service does (waiting when nothing is left) until the page
    // has received `count` frames or the deadline passed.
    bool waitForFrames(int count);

    QWebSocketServer m_server{QStringLiteral("transport test"), QWebSocketServer::NonSecureMode};
    PageListener m_listener{&m_server};
    std::unique_ptr<QWebSocket> m_page;
    QPointer<WebSocketTransport> m_transport;
    QStringList m_received;
    int m_waits = 0;
};

void WebSocketTransportTest::initTestCase()
{
    QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0));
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
    QSignalSpy accepted(&m_listener, &PageListener::pageConnected);
    m_page->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort())));
    QVERIFY(accepted.wait(5000));
    m_transport =
        new WebSocketTransport(accepted.at(0).at(0).value<QWebSocket *>(), accepted.at(0).at(1).value<QTcpSocket *>());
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

// The frame's length takes one, two or eight bytes, and counts the UTF-8 bytes of the text.
void WebSocketTransportTest::framesOfEveryLengthArriveWhole_data()
{
    QTest::addColumn<QString>("data");
    // The frame's text is {"data":"…","type":1}: 20 bytes around the data.
    QTest::newRow("one-byte length, longest") << QString(125 - 20, QLatin1Char('x'));
    QTest::newRow("two-byte length, shortest") << QString(126 - 20, QLatin1Char('x'));
    QTest::newRow("two-byte length, longest") << QString(65535 - 20, QLatin1Char('x'));
    QTest::newRow("eight-byte length, shortest") << QString(65536 - 20, QLatin1Char('x'));
    QTest::newRow("several of the socket's slices") << QString(300000, QLatin1Char('x'));
    QTest::newRow("empty") << QString();
    // 40 characters, 120 bytes in UTF-8 and beyond a one-byte length with the rest of the text.
    QTest::newRow("UTF-8 longer than its characters") << QString(40, QChar(0x89c6));
    QTest::newRow("escaped by JSON") << QStringLiteral("C:\\photos \"a\"\n");
}

void WebSocketTransportTest::framesOfEveryLengthArriveWhole()
{
    QFETCH(QString, data);
    const QJsonObject message{{QStringLiteral("data"), data}, {QStringLiteral("type"), 1}};

    m_transport->sendMessage(message);
    m_transport->sendMessage(numbered(2));
    QVERIFY(waitForFrames(2));

    QCOMPARE(m_received.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(m_received.at(0).toUtf8()).object(), message);
    QCOMPARE(m_received.at(1), compact(2));
    QCOMPARE(m_page->state(), QAbstractSocket::ConnectedState);
}

void WebSocketTransportTest::theWebSocketsOwnFramesGoBetweenWholeFrames()
{
    QSignalSpy pong(m_page.get(), &QWebSocket::pong);
    PostedEventChain chain;
    chain.start();
    for (int n = 1; n <= 20; ++n) {
        m_transport->sendMessage(
            {{QStringLiteral("n"), n}, {QStringLiteral("data"), QString(200000, QLatin1Char('x'))}});
        if (n % 5 == 0)
            m_page->ping(QByteArray::number(n));
    }
    QVERIFY(waitForFrames(20));
    chain.stop();

    QTRY_COMPARE_WITH_TIMEOUT(pong.size(), 4, 5000);
    for (int n = 1; n <= 20; ++n)
        QCOMPARE(QJsonDocument::fromJson(m_received.at(n - 1).toUtf8()).object().value(QStringLiteral("n")).toInt(), n);
    QCOMPARE(m_page->state(), QAbstractSocket::ConnectedState);
}

void WebSocketTransportTest::aConnectionWithoutHandshakeIsClosedAfterTheTimeout()
{
    const auto restoreTimeout =
        qScopeGuard([this, timeout = m_server.handshakeTimeoutMS()] { m_server.setHandshakeTimeout(timeout); });
    m_server.setHandshakeTimeout(200);
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
    QVERIFY(silent.waitForConnected(5000));

    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 5000);
    // The page connected before the silent one is not touched.
    m_transport->sendMessage(numbered(1));
    QVERIFY(waitForFrames(1));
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
