/*
 * Speaks the QWebChannel protocol over a WebSocket and collects what comes back. init() stores the
 * description of the published object, which the name and index lookups, connectSignal() and
 * invoke() depend on, so it has to succeed before them. Outgoing requests carry a fresh id where a
 * response is expected; onTextMessage() files responses by id and signals by name, and the waiting
 * methods poll those stores while the event loop runs.
 */
#include "pageclient.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>

namespace {

const QString kObjectName = QStringLiteral("dialog");

// Message types of the QWebChannel protocol.
enum MessageType {
    kSignal = 1,
    kInit = 3,
    kIdle = 4,
    kInvokeMethod = 6,
    kConnectToSignal = 7,
    kResponse = 10,
};

// [[name, index], ...] as the channel lists methods and signals: plain names in
// index order, overloads and signatures left out.
QStringList plainNamesByIndex(const QJsonArray &entries)
{
    // Pairs sort by index first: ["b", 5], ["a", 2] and ["a(int)", 2] give "a", "b".
    QList<QPair<int, QString>> named;
    for (const QJsonValue &entry : entries) {
        const QJsonArray pair = entry.toArray();
        const QString name = pair.at(0).toString();
        if (!name.contains(QLatin1Char('(')))
            named.append({pair.at(1).toInt(), name});
    }
    std::sort(named.begin(), named.end());
    QStringList names;
    for (const auto &entry : named)
        names.append(entry.second);
    return names;
}

QString plainNameOf(const QJsonArray &entries, int index)
{
    // An index listed only with a full signature gives an empty name, just as an unknown index
    // does.
    for (const QJsonValue &entry : entries) {
        const QJsonArray pair = entry.toArray();
        const QString name = pair.at(0).toString();
        if (pair.at(1).toInt() == index && !name.contains(QLatin1Char('(')))
            return name;
    }
    return QString();
}

int indexOf(const QJsonArray &entries, const QString &name)
{
    for (const QJsonValue &entry : entries) {
        const QJsonArray pair = entry.toArray();
        // The comparison is exact, so a plain name finds the plain entry and a signature finds its
        // own overload.
        if (pair.at(0).toString() == name)
            return pair.at(1).toInt();
    }
    return -1;
}

QStringList texts(const QJsonArray &args)
{
    QStringList result;
    // Going through a variant turns numbers and booleans into text too, such as "1" or "true"; a
    // JSON string's own conversion would give them back empty.
    for (const QJsonValue &value : args)
        result.append(value.toVariant().toString());
    return result;
}

}  // namespace

PageClient::PageClient(const QString &origin, QObject *parent)
    : QObject(parent)
    , m_socket(origin)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &PageClient::onTextMessage);
}

bool PageClient::connectTo(const QUrl &url, int timeoutMs)
{
    // Each step gets the full timeout, so the two together can take twice as long.
    return open(url, timeoutMs) && init(timeoutMs);
}

bool PageClient::open(const QUrl &url, int timeoutMs)
{
    bool ended = false;
    // A failed connection ends the wait early instead of using up the timeout. The lambda refers
    // to a local variable, so it is disconnected before the method returns.
    const auto connection = connect(&m_socket, &QWebSocket::disconnected, this, [&ended] { ended = true; });
    m_socket.open(url);
    // The wait also ends on a failure, hence the second look at the state.
    const bool opened = waitFor([&] { return ended || isOpen(); }, timeoutMs) && isOpen();
    disconnect(connection);
    return opened;
}

bool PageClient::init(int timeoutMs)
{
    const int id = m_nextId++;
    sendMessage({{QStringLiteral("type"), kInit}, {QStringLiteral("id"), id}});
    if (!waitForResponse(id, timeoutMs))
        return false;
    // The response maps object names to their descriptions. Without an entry for the published
    // object this stays empty and init() fails.
    m_object = m_responses.value(id).toObject().value(kObjectName).toObject();
    // Tells the channel that the client is ready for property updates.
    sendMessage({{QStringLiteral("type"), kIdle}});
    return !m_object.isEmpty();
}

void PageClient::close()
{
    m_socket.close();
}

void PageClient::abort()
{
    m_socket.abort();
}

bool PageClient::waitForDisconnected(int timeoutMs)
{
    // Also true at once for a socket that was never opened.
    return waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

bool PageClient::isOpen() const
{
    // A socket still connecting or already closing does not count as open.
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

QStringList PageClient::methodNames() const
{
    return plainNamesByIndex(m_object.value(QStringLiteral("methods")).toArray());
}

QStringList PageClient::signalNames() const
{
    return plainNamesByIndex(m_object.value(QStringLiteral("signals")).toArray());
}

int PageClient::methodIndex(const QString &name) const
{
    return indexOf(m_object.value(QStringLiteral("methods")).toArray(), name);
}

int PageClient::signalIndex(const QString &name) const
{
    return indexOf(m_object.value(QStringLiteral("signals")).toArray(), name);
}

QString PageClient::signalName(int index) const
{
    return plainNameOf(m_object.value(QStringLiteral("signals")).toArray(), index);
}

// Each property as the channel lists it: [index, name, [notify signal], value].
int PageClient::propertyIndex(const QString &name) const
{
    for (const QJsonValue &entry : m_object.value(QStringLiteral("properties")).toArray()) {
        const QJsonArray property = entry.toArray();
        if (property.at(1).toString() == name)
            return property.at(0).toInt();
    }
    return -1;
}

QJsonValue PageClient::propertyValue(const QString &name) const
{
    for (const QJsonValue &entry : m_object.value(QStringLiteral("properties")).toArray()) {
        const QJsonArray property = entry.toArray();
        if (property.at(1).toString() == name)
            return property.at(3);
    }
    // Undefined keeps an unknown property apart from one whose value is null.
    return QJsonValue(QJsonValue::Undefined);
}

bool PageClient::connectSignal(const QString &signal)
{
    // An unknown name becomes index -1, which has no signal name and is refused by the overload
    // below.
    return connectSignal(signalIndex(signal));
}

bool PageClient::connectSignal(int index)
{
    // Incoming signals are stored under their plain name, so an index without one is refused.
    if (signalName(index).isEmpty())
        return false;
    sendMessage({{QStringLiteral("type"), kConnectToSignal},
                 {QStringLiteral("object"), kObjectName},
                 {QStringLiteral("signal"), index}});
    // True means the request was sent; the method waits for no confirmation. Messages keep their
    // order on the socket, so a later invoke() reaches the service after this request.
    return true;
}

bool PageClient::connectAllSignals()
{
    const QStringList names = signalNames();
    // Stops at the first signal that is refused; an object without signals gives true.
    return std::all_of(names.begin(), names.end(), [this](const QString &name) { return connectSignal(name); });
}

int PageClient::invoke(const QString &method, const QStringList &args)
{
    const int index = methodIndex(method);
    // Nothing is sent for an unknown method and no id is used up.
    if (index < 0)
        return -1;
    // As the channel's own JavaScript client does: a full signature by index, a
    // plain name by name, so that the service picks the overload for the arguments.
    const QJsonValue invoked = method.contains(QLatin1Char('(')) ? QJsonValue(index) : QJsonValue(method);
    const int id = m_nextId++;
    sendMessage({{QStringLiteral("type"), kInvokeMethod},
                 {QStringLiteral("object"), kObjectName},
                 {QStringLiteral("method"), invoked},
                 {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                 {QStringLiteral("id"), id}});
    return id;
}

bool PageClient::waitForResponse(int id, int timeoutMs)
{
    // The -1 of a refused invoke() fails at once. Responses stay stored, so waiting for one that
    // has already arrived succeeds immediately.
    return id >= 0 && waitFor([this, id] { return m_responses.contains(id); }, timeoutMs);
}

bool PageClient::call(const QString &method, const QStringList &args, int timeoutMs)
{
    return waitForResponse(invoke(method, args), timeoutMs);
}

QList<QJsonArray> PageClient::signalArgs(const QString &signal) const
{
    return m_signals.value(signal);
}

QStringList PageClient::signalTexts(const QString &signal) const
{
    QStringList result;
    // A signal without arguments adds an empty text, so the list keeps one entry per frame.
    for (const QJsonArray &args : m_signals.value(signal))
        result.append(args.at(0).toVariant().toString());
    return result;
}

QList<QStringList> PageClient::signalArgTexts(const QString &signal) const
{
    QList<QStringList> result;
    for (const QJsonArray &args : m_signals.value(signal))
        result.append(texts(args));
    return result;
}

int PageClient::signalCount(const QString &signal) const
{
    return m_signals.value(signal).size();
}

void PageClient::clearSignals()
{
    // Only the collected signals go; subscriptions, responses and raw frames stay.
    m_signals.clear();
}

bool PageClient::waitForSignal(const QString &signal, int count, int timeoutMs)
{
    // Counts from the last clearSignals(), not from this call: with one frame already collected,
    // waiting for one returns at once.
    return waitFor([&] { return signalCount(signal) >= count; }, timeoutMs);
}

bool PageClient::waitFor(const std::function<bool()> &predicate, int timeoutMs)
{
    // Events are processed during the wait. A blocking wait would keep onTextMessage() from
    // running, and the predicate could not become true.
    return QTest::qWaitFor(predicate, timeoutMs);
}

void PageClient::sendRaw(const QString &text)
{
    // The text goes out unchanged, without a JSON check or an id, so malformed messages can be
    // sent as well.
    m_socket.sendTextMessage(text);
}

QStringList PageClient::rawFrames() const
{
    return m_rawFrames;
}

void PageClient::onTextMessage(const QString &text)
{
    // Kept before parsing, so frames that are not valid JSON show up in rawFrames() too. Those
    // parse to an empty object of type 0 and are otherwise ignored.
    m_rawFrames.append(text);
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    switch (message.value(QStringLiteral("type")).toInt()) {
    case kResponse:
        m_responses.insert(message.value(QStringLiteral("id")).toInt(), message.value(QStringLiteral("data")));
        break;
    case kSignal:
        // The frame carries only the signal's index, which is looked up in the stored description.
        // Missing arguments become an empty array, so the frame still counts.
        m_signals[signalName(message.value(QStringLiteral("signal")).toInt())].append(
            message.value(QStringLiteral("args")).toArray());
        break;
    default:
        break;
    }
}

void PageClient::sendMessage(const QJsonObject &message)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
