#include "benchpage.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

namespace {

enum MessageType { kInvokeMethod = 6, kConnectToSignal = 7, kResponse = 10 };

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
    return text.midRef(from, text.size() - tail.size() - 1 - from).toInt();
}

} // namespace

BenchPage::BenchPage(const PageClient &directory)
{
    for (const QString &name : directory.methodNames())
        m_methodIndex.insert(name, directory.methodIndex(name));
    for (const QString &name : directory.signalNames())
        m_signalIndex.insert(name, directory.signalIndex(name));
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &BenchPage::onText);
}

bool BenchPage::open(const QUrl &url, int timeoutMs)
{
    m_socket.open(url);
    return waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

bool BenchPage::connectSignal(const QString &name)
{
    if (!m_signalIndex.contains(name))
        return false;
    send({{"type", kConnectToSignal}, {"object", "dialog"}, {"signal", m_signalIndex.value(name)}});
    return true;
}

void BenchPage::invoke(const QString &method, const QStringList &args)
{
    m_lastCall = m_nextId++;
    send({{"type", kInvokeMethod},
          {"object", "dialog"},
          {"method", m_methodIndex.value(method, -1)},
          {"args", QJsonArray::fromStringList(args)},
          {"id", m_lastCall}});
}

qint64 BenchPage::timeUntilSignal(const QString &signal, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const int before = frames(signal);
    if (!waitFor([&] { return frames(signal) > before; }, timeoutMs))
        return -1;
    return clock.nsecsElapsed() / 1000;
}

bool BenchPage::waitForResponse(int timeoutMs)
{
    return waitFor([this] { return m_lastResponse == m_lastCall; }, timeoutMs);
}

int BenchPage::frames(const QString &signal) const
{
    return m_frames.value(m_signalIndex.value(signal, -1));
}

void BenchPage::resetFrames()
{
    m_frames.clear();
}

void BenchPage::onText(const QString &text)
{
    const int signal = signalIndexOfFrame(text);
    if (signal >= 0) {
        ++m_frames[signal];
        return;
    }
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.value(QStringLiteral("type")).toInt() == kResponse)
        m_lastResponse = message.value(QStringLiteral("id")).toInt();
}

void BenchPage::send(const QJsonObject &message)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Runs the event loop until done() holds, waking on each frame that arrives.
bool BenchPage::waitFor(const std::function<bool()> &done, int timeoutMs)
{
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
