#include "benchpage.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

namespace {

enum MessageType { kSignal = 1, kInit = 3, kInvokeMethod = 6, kConnectToSignal = 7, kResponse = 10 };

int indexOf(const QJsonArray &entries, const QString &name)
{
    for (const QJsonValue &entry : entries) {
        const QJsonArray pair = entry.toArray();
        if (pair.at(0).toString() == name)
            return pair.at(1).toInt();
    }
    return -1;
}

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

bool BenchPage::connectTo(const QUrl &url, int timeoutMs)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &BenchPage::onText);
    m_socket.open(url);
    if (!waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return false;
    m_lastCall = m_nextId++;
    send({{"type", kInit}, {"id", m_lastCall}});
    return waitForResponse(timeoutMs) && !m_dialog.isEmpty();
}

bool BenchPage::connectSignal(const QString &name)
{
    const int index = indexOf(m_dialog.value(QStringLiteral("signals")).toArray(), name);
    if (index < 0)
        return false;
    m_signalIndex.insert(name, index);
    send({{"type", kConnectToSignal}, {"object", "dialog"}, {"signal", index}});
    return true;
}

void BenchPage::invoke(const QString &method, const QStringList &args)
{
    m_lastCall = m_nextId++;
    send({{"type", kInvokeMethod},
          {"object", "dialog"},
          {"method", indexOf(m_dialog.value(QStringLiteral("methods")).toArray(), method)},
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
    if (message.value(QStringLiteral("type")).toInt() != kResponse)
        return;
    const QJsonObject objects = message.value(QStringLiteral("data")).toObject();
    if (objects.contains(QStringLiteral("dialog")))
        m_dialog = objects.value(QStringLiteral("dialog")).toObject();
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
