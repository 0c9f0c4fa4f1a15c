#pragma once

// A page for measuring: speaks just enough of the QWebChannel protocol to call
// "dialog" and count its signals, and wakes on every frame (no polling), so that
// round trips are timed to the microsecond. The indexes of the object's methods
// and signals come from a PageClient that made the channel's handshake.

#include "pageclient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

class BenchPage : public QObject
{
    Q_OBJECT
public:
    explicit BenchPage(const PageClient &directory);

    bool open(const QUrl &url, int timeoutMs = 10000);
    bool connectSignal(const QString &name);
    void invoke(const QString &method, const QStringList &args);
    // Waits until a frame of the signal arrives; the time it took, in microseconds, or -1.
    qint64 timeUntilSignal(const QString &signal, int timeoutMs = 10000);
    // Waits for the response of the last call.
    bool waitForResponse(int timeoutMs = 10000);

    int frames(const QString &signal) const;
    void resetFrames();

private:
    void onText(const QString &text);
    void send(const QJsonObject &message);
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

    QWebSocket m_socket;
    QHash<QString, int> m_methodIndex;
    QHash<QString, int> m_signalIndex;
    QHash<int, int> m_frames;
    int m_nextId = 1;
    int m_lastCall = -1;
    int m_lastResponse = -1;
};
