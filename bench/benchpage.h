#pragma once

// A client for measuring: speaks just enough of the QWebChannel protocol to call
// "dialog" and count its signals, and wakes on every frame (no polling), so that
// round trips are timed to the microsecond. The indexes of the object's methods
// and signals come from a PageClient that made the channel's handshake; without
// one it is a bare WebSocket client (for the echo server).

#include "pageclient.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <functional>

class BenchPage : public QObject
{
    Q_OBJECT
public:
    BenchPage() = default;
    explicit BenchPage(const PageClient &directory);

    bool open(const QUrl &url, int timeoutMs = 10000);
    // The channel's handshake: the service routes nothing to a page before it.
    bool init(int timeoutMs = 10000);
    void close();
    bool connectSignal(const QString &name);
    // The text of an invoke frame of the method, with a new request id.
    QString invokeFrame(const QString &method, const QStringList &args);
    void invoke(const QString &method, const QStringList &args);
    // Sends the text and waits for the next frame: microseconds from the send to its arrival, or -1.
    qint64 roundTrip(const QString &text, int timeoutMs = 10000);
    // Waits for the response of the last call.
    bool waitForResponse(int timeoutMs = 10000);
    // Waits until a frame of the signal arrives after the given monotonic time (nanoseconds):
    // its arrival time, or -1.
    qint64 waitForSignalAfter(const QString &signal, qint64 nanoseconds, int timeoutMs = 10000);

    struct Stream
    {
        int frames = 0;
        qint64 firstNs = 0;
        qint64 lastNs = 0;
        // Frames per second from the first frame to the last; 0 with fewer than two.
        double rate() const;
    };
    Stream stream(const QString &signal) const;
    void resetStreams();

    // Monotonic time in nanoseconds, the clock of every time above.
    static qint64 now();

private:
    void onText(const QString &text);
    void send(const QJsonObject &message);
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

    QWebSocket m_socket;
    QHash<QString, int> m_methodIndex;
    QHash<QString, int> m_signalIndex;
    QHash<int, Stream> m_streams;
    int m_framesReceived = 0;
    qint64 m_lastFrameNs = 0;
    int m_nextId = 1;
    int m_lastCall = -1;
    int m_lastResponse = -1;
};
