/*
 * Talks to a channel over one WebSocket on a single thread: requests go out as compact JSON, and
 * each wait runs a nested event loop until a condition on the page's counters holds. onText moves
 * those counters: every text frame sets the arrival time and the count, a signal frame updates the
 * stream of its index, and other frames may carry a response id. Callers open, then init, then
 * connect signals or invoke. Only the newest request can be waited for, because each new id
 * replaces the last one.
 */
#include "benchpage.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <time.h>

namespace {

enum MessageType { kInit = 3, kInvokeMethod = 6, kConnectToSignal = 7, kResponse = 10 };

// Signal frames end in ...,"signal":N,"type":1} (the channel writes keys in order);
// reading them from the end spares parsing the image text.
int signalIndexOfFrame(const QString &text)
{
    static const QString tail = QStringLiteral("\"type\":1}");
    static const QString key = QStringLiteral("\"signal\":");
    if (!text.endsWith(tail))
        return -1;
    const int at = text.lastIndexOf(key);
    if (at < 0)
        return -1;
    const int from = at + key.size();
    // The extra 1 drops the comma before the tail: a frame ending in "signal":12,"type":1} leaves
    // the slice 12.
    return text.midRef(from, text.size() - tail.size() - 1 - from).toInt();
}

QString compact(const QJsonObject &message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

}  // namespace

BenchPage::BenchPage(const PageClient &directory)
{
    for (const QString &name : directory.methodNames())
        m_methodIndex.insert(name, directory.methodIndex(name));
    for (const QString &name : directory.signalNames())
        m_signalIndex.insert(name, directory.signalIndex(name));
}

qint64 BenchPage::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

double BenchPage::Stream::rate() const
{
    // Frames are counted at both ends, so the intervals are one fewer: 31 frames spread over 3 s
    // give 30 / 3 = 10. Equal times would divide by zero and give 0 instead.
    return frames > 1 && lastNs > firstNs ? (frames - 1) * 1e9 / double(lastNs - firstNs) : 0;
}

bool BenchPage::open(const QUrl &url, int timeoutMs)
{
    // Connected ahead of the slot waitFor adds to the same signal; slots run in connection order,
    // so the counters are current when a condition is checked. Unique, so a second open() does not
    // count frames twice.
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &BenchPage::onText, Qt::UniqueConnection);
    m_socket.open(url);
    return waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

bool BenchPage::init(int timeoutMs)
{
    m_lastCall = m_nextId++;
    send({{"type", kInit}, {"id", m_lastCall}});
    return waitForResponse(timeoutMs);
}

void BenchPage::close()
{
    m_socket.close();
    waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
}

bool BenchPage::connectSignal(const QString &name)
{
    if (!m_signalIndex.contains(name))
        return false;
    send({{"type", kConnectToSignal}, {"object", "dialog"}, {"signal", m_signalIndex.value(name)}});
    return true;
}

QString BenchPage::invokeFrame(const QString &method, const QStringList &args)
{
    m_lastCall = m_nextId++;
    return compact({{"type", kInvokeMethod},
                    {"object", "dialog"},
                    {"method", m_methodIndex.value(method, -1)},
                    {"args", QJsonArray::fromStringList(args)},
                    {"id", m_lastCall}});
}

void BenchPage::invoke(const QString &method, const QStringList &args)
{
    m_socket.sendTextMessage(invokeFrame(method, args));
}

qint64 BenchPage::roundTrip(const QString &text, int timeoutMs)
{
    const int before = m_framesReceived;
    const qint64 sent = now();
    m_socket.sendTextMessage(text);
    if (!waitFor([&] { return m_framesReceived > before; }, timeoutMs))
        return -1;
    return (m_lastFrameNs - sent) / 1000;
}

bool BenchPage::waitForResponse(int timeoutMs)
{
    return waitFor([this] { return m_lastResponse == m_lastCall; }, timeoutMs);
}

qint64 BenchPage::waitForSignalAfter(const QString &signal, qint64 nanoseconds, int timeoutMs)
{
    const int index = m_signalIndex.value(signal, -1);
    // A signal without frames reads as a default Stream with lastNs 0, so for a time taken from
    // now() an unknown name (index -1) runs into the timeout.
    if (!waitFor([&] { return m_streams.value(index).lastNs > nanoseconds; }, timeoutMs))
        return -1;
    return m_streams.value(index).lastNs;
}

BenchPage::Stream BenchPage::stream(const QString &signal) const
{
    return m_streams.value(m_signalIndex.value(signal, -1));
}

void BenchPage::resetStreams()
{
    m_streams.clear();
}

void BenchPage::onText(const QString &text)
{
    // Taken before any parsing, so that decoding a frame does not lengthen its measured time.
    m_lastFrameNs = now();
    ++m_framesReceived;
    const int signal = signalIndexOfFrame(text);
    if (signal >= 0) {
        Stream &stream = m_streams[signal];
        if (stream.frames++ == 0)
            stream.firstNs = m_lastFrameNs;
        stream.lastNs = m_lastFrameNs;
        return;
    }
    // Without a directory no response can be expected, so frames are only timed and counted.
    if (m_methodIndex.isEmpty())
        return;
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.value(QStringLiteral("type")).toInt() == kResponse)
        m_lastResponse = message.value(QStringLiteral("id")).toInt();
}

void BenchPage::send(const QJsonObject &message)
{
    m_socket.sendTextMessage(compact(message));
}

// Runs the event loop until done() holds, waking on each frame that arrives.
bool BenchPage::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // A condition that already holds, such as close() on an unconnected socket, may bring no
    // further event and would otherwise wait for the deadline.
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    const auto frame = connect(&m_socket, &QWebSocket::textMessageReceived, &loop, check);
    const auto state = connect(&m_socket, &QWebSocket::stateChanged, &loop, check);
    deadline.start(timeoutMs);
    loop.exec();
    disconnect(frame);
    disconnect(state);
    return done();
}
