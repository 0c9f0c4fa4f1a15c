#pragma once

// A web page as the service sees it: a WebSocket client that speaks the
// QWebChannel protocol itself (init, connect to signals, invoke methods) against
// the published object "dialog".
//
//     PageClient page;                                  // or PageClient page("https://counter.example");
//     QVERIFY(page.connectTo(service.url()));           // open + init handshake
//     QVERIFY(page.connectSignal("sendPrintInfo"));     // the channel forwards only connected signals
//     QVERIFY(page.call("set_configValue", {"set_saveName:a"}));  // waits for the call's response
//     QCOMPARE(page.signalTexts("sendPrintInfo"), QStringList{"set_saveName:a"});
//     QVERIFY(page.waitForSignal("sendPrintInfo", 2));  // for replies that come later
//
// A method call runs to its end in the service before its response is sent, so
// after call() returns every signal the call emitted has been collected.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <functional>

class PageClient : public QObject
{
    Q_OBJECT
public:
    static const int kDefaultTimeoutMs = 10000;

    // An empty origin sends no Origin header, like a local program.
    explicit PageClient(const QString &origin = QString(), QObject *parent = nullptr);

    // open() and init() in one.
    bool connectTo(const QUrl &url, int timeoutMs = kDefaultTimeoutMs);
    // False when the server refuses the handshake or the deadline passes.
    bool open(const QUrl &url, int timeoutMs = kDefaultTimeoutMs);
    // Asks the channel for its objects and keeps what it tells of "dialog".
    bool init(int timeoutMs = kDefaultTimeoutMs);
    void close();
    // Drops the connection without a closing handshake, as a crashed browser does.
    void abort();
    bool waitForDisconnected(int timeoutMs = kDefaultTimeoutMs);
    bool isOpen() const;

    // Plain names of the object's methods and signals, in the object's declaration order.
    QStringList methodNames() const;
    QStringList signalNames() const;
    // Index of a method or signal by plain name or by full signature; -1 if unknown.
    int methodIndex(const QString &name) const;
    int signalIndex(const QString &name) const;
    QString signalName(int index) const;
    // A property's index and the value the channel told at init; -1 and undefined if unknown.
    int propertyIndex(const QString &name) const;
    QJsonValue propertyValue(const QString &name) const;

    bool connectSignal(const QString &signal);
    bool connectSignal(int index);
    bool connectAllSignals();
    // Sends an invoke frame; the request id, or -1 for an unknown method.
    int invoke(const QString &method, const QStringList &args);
    bool waitForResponse(int id, int timeoutMs = kDefaultTimeoutMs);
    // invoke() and waitForResponse() in one.
    bool call(const QString &method, const QStringList &args = {}, int timeoutMs = kDefaultTimeoutMs);

    // Arguments of every frame of the signal received so far, oldest first.
    QList<QJsonArray> signalArgs(const QString &signal) const;
    // The first argument of each frame, as text.
    QStringList signalTexts(const QString &signal) const;
    // Every argument of each frame, as text.
    QList<QStringList> signalArgTexts(const QString &signal) const;
    int signalCount(const QString &signal) const;
    void clearSignals();

    bool waitForSignal(const QString &signal, int count = 1, int timeoutMs = kDefaultTimeoutMs);
    bool waitFor(const std::function<bool()> &predicate, int timeoutMs = kDefaultTimeoutMs);

    void sendRaw(const QString &text);
    QStringList rawFrames() const;

private:
    void onTextMessage(const QString &text);
    void sendMessage(const QJsonObject &message);

    QWebSocket m_socket;
    int m_nextId = 1;
    QJsonObject m_object;
    QHash<int, QJsonValue> m_responses;
    QHash<QString, QList<QJsonArray>> m_signals;
    QStringList m_rawFrames;
};
