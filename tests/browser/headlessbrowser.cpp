/*
 * Runs chromium as a child process and talks to it in JSON over one WebSocket. Each command
 * carries a number and waits in a local event loop until onMessage has stored the reply with that
 * number; messages without a number are events, from which onMessage collects console problems per
 * tab. A tab is known by its session id, which openPage returns and the other calls take. start()
 * must have succeeded before a page is opened.
 */
#include "headlessbrowser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

HeadlessBrowser::HeadlessBrowser(const QStringList &extraArguments, QObject *parent)
    : QObject(parent)
    , m_extraArguments(extraArguments)
{
    // Replies and events both arrive here, and only while an event loop runs, which the waits
    // below provide.
    connect(&m_devTools, &QWebSocket::textMessageReceived, this, &HeadlessBrowser::onMessage);
}

HeadlessBrowser::~HeadlessBrowser()
{
    m_devTools.close();
    // The browser has to be gone before the members are destroyed, because m_profile then removes
    // the folder it writes to. It gets the default timeout to end by itself before it is killed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(kDefaultTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QString HeadlessBrowser::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// The timeout applies separately to each of the three waits: process start, port file and
// connection. With the default of 30 s a failing start can therefore take up to about 90 s.
bool HeadlessBrowser::start(int timeoutMs)
{
    const QString profile = m_profile.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Files the browser puts under the home folder land in the temporary profile too, away from
    // the user's own.
    environment.insert(QStringLiteral("HOME"), profile);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(profile + QStringLiteral("/browser.log"));
    m_process.setProgram(program());
    // Port 0 lets the browser choose a free port, so several can run side by side; the chosen one
    // is read from the profile below.
    m_process.setArguments(
        QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                    QStringLiteral("--disable-sync"), QStringLiteral("--remote-debugging-port=0"),
                    QStringLiteral("--user-data-dir=") + profile + QStringLiteral("/data")}
        + m_extraArguments + QStringList{QStringLiteral("about:blank")});
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;

    // The browser writes its port and the browser target's path once it listens.
    QStringList portAndPath;
    // The file may be absent or half written at first, so it is read again on each poll until it
    // has both lines. A browser that has exited ends the wait early, and the size check after it
    // tells the two outcomes apart.
    const bool listening = QTest::qWaitFor(
        [&] {
            QFile file(profile + QStringLiteral("/data/DevToolsActivePort"));
            if (file.open(QIODevice::ReadOnly))
                portAndPath = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return portAndPath.size() == 2 || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!listening || portAndPath.size() != 2)
        return false;
    m_devTools.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(portAndPath.at(0), portAndPath.at(1))));
    return QTest::qWaitFor([this] { return m_devTools.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

QString HeadlessBrowser::openPage(const QUrl &url, int timeoutMs)
{
    // The tab starts blank because loading the real URL at once would let its scripts run before
    // the session is attached and listening.
    const QString target = command(QStringLiteral("Target.createTarget"),
                                   {{QStringLiteral("url"), QStringLiteral("about:blank")}}, QString(), timeoutMs)
                               .value(QStringLiteral("targetId"))
                               .toString();
    if (target.isEmpty())
        return QString();
    // With flatten, the tab's messages share this WebSocket and are marked with a sessionId, which
    // is how onMessage assigns them.
    const QString session =
        command(QStringLiteral("Target.attachToTarget"),
                {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}}, QString(), timeoutMs)
            .value(QStringLiteral("sessionId"))
            .toString();
    if (session.isEmpty())
        return QString();
    // Runtime reports console calls and exceptions, Log the browser's own entries. Both answer
    // with an empty result even on success, so their return values can't show a failure and are
    // not looked at.
    m_problems.insert(session, QStringList());
    // Watch the console before the page's first script runs.
    command(QStringLiteral("Runtime.enable"), {}, session, timeoutMs);
    command(QStringLiteral("Log.enable"), {}, session, timeoutMs);
    // The reply comes when navigation has begun, not when the page has loaded; callers use waitFor
    // for that. A failed navigation can still carry a frameId, hence the check for errorText as
    // well.
    const QJsonObject navigated =
        command(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString()}}, session, timeoutMs);
    return navigated.contains(QStringLiteral("frameId")) && !navigated.contains(QStringLiteral("errorText"))
               ? session
               : QString();
}

QJsonValue HeadlessBrowser::evaluate(const QString &session, const QString &expression, int timeoutMs)
{
    // A promise is awaited in the page, and the result comes back as JSON data instead of a
    // reference to an object in the browser.
    const QJsonObject result = command(QStringLiteral("Runtime.evaluate"),
                                       {{QStringLiteral("expression"), expression},
                                        {QStringLiteral("awaitPromise"), true},
                                        {QStringLiteral("returnByValue"), true}},
                                       session, timeoutMs);
    if (result.isEmpty() || result.contains(QStringLiteral("exceptionDetails")))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonObject value = result.value(QStringLiteral("result")).toObject();
    // An expression that yields undefined has no "value" in its reply, so it looks the same to the
    // caller as a failure.
    return value.contains(QStringLiteral("value")) ? value.value(QStringLiteral("value"))
                                                   : QJsonValue(QJsonValue::Undefined);
}

bool HeadlessBrowser::waitFor(const QString &session, const QString &expression, int timeoutMs)
{
    // Only a JSON true ends the wait: 1 or "ready" counts as false, so the expression should be a
    // comparison. A failed evaluation is false too, which lets polling continue while the page is
    // still loading.
    return QTest::qWaitFor([&] { return evaluate(session, expression, timeoutMs).toBool(); }, timeoutMs);
}

QStringList HeadlessBrowser::consoleProblems(const QString &session) const
{
    return m_problems.value(session);
}

QJsonObject HeadlessBrowser::command(const QString &method, const QJsonObject &params, const QString &session,
                                     int timeoutMs)
{
    // Numbers are not reused, so a reply that comes after its command timed out can't be taken for
    // the answer to a later one.
    const int id = m_nextId++;
    QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    // Commands without a session go to the browser itself, such as those that create and attach
    // tabs.
    if (!session.isEmpty())
        message.insert(QStringLiteral("sessionId"), session);
    m_devTools.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // Other events are handled during this wait, including console messages of any tab.
    if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, timeoutMs))
        return QJsonObject();
    const QJsonObject reply = m_replies.take(id);
    // An error reply has no "result" and so ends as an empty object, just like a timeout.
    return reply.value(QStringLiteral("result")).toObject();
}

void HeadlessBrowser::onMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    // Only replies have an id; they are kept whole until command() takes them out.
    if (message.contains(QStringLiteral("id"))) {
        m_replies.insert(message.value(QStringLiteral("id")).toInt(), message);
        return;
    }
    const QString session = message.value(QStringLiteral("sessionId")).toString();
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("Runtime.consoleAPICalled")) {
        const QString type = params.value(QStringLiteral("type")).toString();
        // Plain log and info output is ignored. The arguments are kept as JSON, so
        // console.error("x") is recorded as error: [{"type":"string","value":"x"}].
        if (type == QLatin1String("error") || type == QLatin1String("warning") || type == QLatin1String("assert"))
            m_problems[session].append(
                type + QStringLiteral(": ")
                + QString::fromUtf8(
                    QJsonDocument(params.value(QStringLiteral("args")).toArray()).toJson(QJsonDocument::Compact)));
    } else if (method == QLatin1String("Runtime.exceptionThrown")) {
        m_problems[session].append(
            QStringLiteral("exception: ")
            + params.value(QStringLiteral("exceptionDetails")).toObject().value(QStringLiteral("text")).toString());
    } else if (method == QLatin1String("Log.entryAdded")) {
        // These come from the browser and not from a script's console call, for example a resource
        // that failed to load.
        const QJsonObject entry = params.value(QStringLiteral("entry")).toObject();
        const QString level = entry.value(QStringLiteral("level")).toString();
        if (level == QLatin1String("error") || level == QLatin1String("warning"))
            m_problems[session].append(level + QStringLiteral(": ") + entry.value(QStringLiteral("text")).toString());
    }
}
