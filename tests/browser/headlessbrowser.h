#pragma once

// Debian's chromium, headless, driven over the DevTools protocol:
//
//     HeadlessBrowser browser({"--host-resolver-rules=MAP counter.example 127.0.0.1"});
//     QVERIFY(browser.start());
//     const QString tab = browser.openPage(url);       // console watched from the first script on
//     QVERIFY(browser.waitFor(tab, "window.state === 'ready'"));
//     browser.evaluate(tab, "dialog.get_actionType('getVersion')");
//     QCOMPARE(browser.consoleProblems(tab), QStringList());

#include "childprocess.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

class HeadlessBrowser : public QObject
{
    Q_OBJECT
public:
    static const int kDefaultTimeoutMs = 30000;

    explicit HeadlessBrowser(const QStringList &extraArguments = {}, QObject *parent = nullptr);
    ~HeadlessBrowser() override;

    // The chromium program on the search path; empty when it is not installed.
    static QString program();

    // Starts the browser with a fresh profile and connects to its DevTools endpoint.
    bool start(int timeoutMs = kDefaultTimeoutMs);

    // A new tab that loads the URL; its session id, or an empty text on failure.
    QString openPage(const QUrl &url, int timeoutMs = kDefaultTimeoutMs);
    // The value of a script expression in the tab (promises awaited); undefined on failure.
    QJsonValue evaluate(const QString &session, const QString &expression, int timeoutMs = kDefaultTimeoutMs);
    // True once the expression is true in the tab.
    bool waitFor(const QString &session, const QString &expression, int timeoutMs = kDefaultTimeoutMs);
    // Errors and warnings of the tab's console, uncaught exceptions and the browser's
    // own log entries of those levels, as "level: text".
    QStringList consoleProblems(const QString &session) const;

private:
    // Sends a DevTools command and waits for its result; an empty object on error.
    QJsonObject command(const QString &method, const QJsonObject &params = {}, const QString &session = QString(),
                        int timeoutMs = kDefaultTimeoutMs);
    void onMessage(const QString &text);

    QStringList m_extraArguments;
    QTemporaryDir m_profile;
    ChildProcess m_process;
    QWebSocket m_devTools;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_replies;
    QHash<QString, QStringList> m_problems;
};
