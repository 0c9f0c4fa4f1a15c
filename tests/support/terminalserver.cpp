/*
 * Accepts HTTP/1.1 connections on the loopback address, gathers the bytes of each until a whole
 * request is there, records it and sends back an answer from the script. It all runs in the event
 * loop of the owning thread: a readyRead handler parses the buffer afresh on each arrival, then a
 * timer writes the answer. Tests look at the recorded list, which waitForRequests polls, and steer
 * the replies through the queued and standing answers. A request is recorded before its answer
 * goes out, so a client that has its reply finds its request in the list.
 */
#include "terminalserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");

HeaderList parseHeaders(const QList<QByteArray> &lines)
{
    HeaderList headers;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        // Lines without a colon, or with an empty name before it, are dropped. Trimming also
        // removes the CR that splitting at LF leaves at the end of a value.
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

QByteArray headerOf(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

// Decodes a chunked body; false while it is incomplete.
bool dechunk(const QByteArray &raw, QByteArray *body)
{
    body->clear();
    int at = 0;
    for (;;) {
        const int lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // The size is hexadecimal and may carry an extension after a semicolon: "1a;x=1" gives 26.
        const int size = raw.mid(at, lineEnd - at).split(';').first().trimmed().toInt(&ok, 16);
        if (!ok)
            return false;
        at = lineEnd + 2;
        if (size == 0)
            return raw.indexOf("\r\n", at) >= 0;
        // The CRLF that closes a chunk has to be there as well. For "5\r\nhello\r\n", at is 3 and
        // size is 5, so 10 bytes are needed.
        if (raw.size() < at + size + 2)
            return false;
        body->append(raw.mid(at, size));
        at += size + 2;
    }
}

// One connection's bytes until its request is whole.
struct Connection
{
    QByteArray buffer;
    // Set once the interim 100 reply is sent; the headers are parsed again on each arrival and
    // would otherwise trigger another.
    bool continued = false;
};

}  // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    return headerOf(headers, name);
}

QList<MultipartPart> multipartParts(const RecordedRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    QByteArray boundary = type.mid(at + 9).split(';').first().trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    QList<MultipartPart> parts;
    int from = request.body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (request.body.mid(from, 2) == "--")
            break;
        from += 2;  // CRLF after the delimiter
        // The CRLF in front of a delimiter belongs to the delimiter, so it stays out of the part's
        // body. A part with no delimiter after it is cut off and is not returned.
        const int next = request.body.indexOf("\r\n" + delimiter, from);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(from, next - from);
        const int split = part.indexOf(headerEnd);
        MultipartPart parsed;
        if (split >= 0) {
            parsed.headers = parseHeaders(part.left(split).split('\n'));
            parsed.body = part.mid(split + headerEnd.size());
        } else {
            parsed.body = part;
        }
        parts.append(parsed);
        // Skips only the CRLF, so that from stands on the delimiter again, as the top of the loop
        // expects.
        from = next + 2;
    }
    return parts;
}

QByteArray partHeaders(const MultipartPart &part)
{
    QByteArray text;
    for (const auto &header : part.headers)
        text += header.first + ": " + header.second + '\n';
    return text;
}

TerminalServer::TerminalServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TerminalServer::onNewConnection);
}

bool TerminalServer::listen()
{
    // Started before the port opens, so that receivedMs has a valid base for the first request
    // too.
    m_clock.start();
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TerminalServer::port() const
{
    return m_server.serverPort();
}

QString TerminalServer::host() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void TerminalServer::setAnswer(const QString &pathPrefix, const Answer &answer)
{
    m_standing.insert(pathPrefix, answer);
}

void TerminalServer::queueAnswer(const QString &pathPrefix, const Answer &answer)
{
    m_queued[pathPrefix].enqueue(answer);
}

QList<RecordedRequest> TerminalServer::requests() const
{
    return m_requests;
}

QList<RecordedRequest> TerminalServer::requests(const QString &pathPrefix) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (QString::fromUtf8(request.path).startsWith(pathPrefix))
            matching.append(request);
    }
    return matching;
}

bool TerminalServer::waitForRequests(int count, int timeoutMs)
{
    // Every path starts with the empty prefix, so this counts all requests.
    return waitForRequests(QString(), count, timeoutMs);
}

bool TerminalServer::waitForRequests(const QString &pathPrefix, int count, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (requests(pathPrefix).size() < count) {
        if (waited.elapsed() > timeoutMs)
            return false;
        // qWait keeps the event loop running. The server's sockets live in that loop, so a plain
        // sleep here would keep the awaited requests from being read.
        QTest::qWait(20);
    }
    return true;
}

void TerminalServer::clearRequests()
{
    m_requests.clear();
}

// Standing answers are looked at only when no matching queue has anything left, so one queued for
// "/api" goes before a standing one for "/api/upload" although its prefix is shorter. Taking a
// queued answer uses it up.
TerminalServer::Answer TerminalServer::answerFor(const QByteArray &path)
{
    const QString text = QString::fromUtf8(path);
    QString best;
    // Kept apart from best because the empty prefix is a valid key and is no longer than the
    // initial best.
    bool found = false;
    for (auto it = m_queued.cbegin(); it != m_queued.cend(); ++it) {
        // Drained queues stay in the hash and must be passed over, or dequeue would run on an
        // empty one.
        if (!it.value().isEmpty() && text.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
            best = it.key();
            found = true;
        }
    }
    if (found)
        return m_queued[best].dequeue();
    for (auto it = m_standing.cbegin(); it != m_standing.cend(); ++it) {
        if (text.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
            best = it.key();
            found = true;
        }
    }
    return found ? m_standing.value(best) : json(R"({"code":0})");
}

void TerminalServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Shared with the handler below, so that the bytes gathered so far survive from one
        // readyRead to the next.
        auto connection = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
            connection->buffer += socket->readAll();
            const int split = connection->buffer.indexOf(headerEnd);
            if (split < 0)
                return;
            const QList<QByteArray> lines = connection->buffer.left(split).split('\n');
            RecordedRequest request;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            request.method = requestLine.value(0);
            request.path = requestLine.value(1);
            request.headers = parseHeaders(lines.mid(1));
            const QByteArray raw = connection->buffer.mid(split + headerEnd.size());
            // Such a client may hold its body back until it gets this interim reply. The length or
            // chunk check below then returns, and the body is picked up on a later arrival.
            if (!connection->continued && request.header("Expect").toLower() == "100-continue") {
                connection->continued = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (request.header("Transfer-Encoding").toLower() == "chunked") {
                if (!dechunk(raw, &request.body))
                    return;
            } else {
                // A missing or unreadable length gives 0, so such a request is whole as soon as
                // its headers are.
                const int length = request.header("Content-Length").toInt();
                if (raw.size() < length)
                    return;
                request.body = raw.left(length);
            }
            // Each connection serves one request; bytes that arrive later must not record it
            // again.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            request.receivedMs = m_clock.elapsed();
            m_requests.append(request);
            const Answer answer = answerFor(request.path);
            // The client may hang up during the delay, and the socket then deletes itself; the
            // guarded pointer turns null instead of dangling.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(answer.delayMs, this, [guarded, answer] {
                if (!guarded)
                    return;
                // Part of an answer, then the end: a network error that no client resends.
                if (answer.drop) {
                    // Promises 100 bytes and sends one. The flush comes before the abort because
                    // abort discards whatever is still buffered.
                    guarded->write("HTTP/1.1 200 Answer\r\nContent-Length: 100\r\n\r\n{");
                    guarded->flush();
                    guarded->abort();
                    guarded->deleteLater();
                    return;
                }
                guarded->write("HTTP/1.1 " + QByteArray::number(answer.status)
                               + " Answer\r\n"
                                 "Content-Type: application/json\r\n"
                                 "Content-Length: "
                               + QByteArray::number(answer.body.size())
                               + "\r\n"
                                 "Connection: close\r\n\r\n"
                               + answer.body);
                // Closes only after the buffered answer is written; the disconnected signal then
                // frees the socket.
                guarded->disconnectFromHost();
            });
        });
    }
}
