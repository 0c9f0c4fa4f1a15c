#pragma once

// A terminal web service for tests: a small HTTP/1.1 server on 127.0.0.1 that records every
// request (method, path, headers, raw body) and answers from a script.
//
//     TerminalServer server;
//     QVERIFY(server.listen());
//     service.setIniValue("https/terminalHost", server.host());   // "http://127.0.0.1:<port>"
//     server.setAnswer("/api/terminal/startOrderHandle", {200, R"({"code":0,"data":"A1"})"});
//     server.queueAnswer("/api/terminal/upload", TerminalServer::dropped());  // once, then the standing one
//     ...
//     QVERIFY(server.waitForRequests(3));
//     const QList<MultipartPart> parts = multipartParts(server.requests().at(2));
//
// Each request is answered on its own connection, which is then closed.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QTcpServer>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    HeaderList headers;
    QByteArray body;
    qint64 receivedMs = 0;  // since the server started listening

    // The first header of that name (case-insensitive), empty when there is none.
    QByteArray header(const QByteArray &name) const;
};

struct MultipartPart
{
    HeaderList headers;
    QByteArray body;
};

// The parts of a multipart/form-data body in order, by the boundary of its content type;
// empty when the body is not one.
QList<MultipartPart> multipartParts(const RecordedRequest &request);

// The headers of a part, one "Name: value" line each.
QByteArray partHeaders(const MultipartPart &part);

class TerminalServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;    // after the whole request has arrived
        bool drop = false;  // close the connection in the middle of the answer
    };
    static Answer dropped() { return Answer{0, {}, 0, true}; }
    static Answer json(const QByteArray &body, int delayMs = 0) { return Answer{200, body, delayMs, false}; }

    explicit TerminalServer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>": the value of https/terminalHost.
    QString host() const;

    // Standing answer for the requests whose path starts with the prefix (longest prefix wins);
    // without one the answer is {"code":0}.
    void setAnswer(const QString &pathPrefix, const Answer &answer);
    // Answers the next request of the prefix once, before the standing answer.
    void queueAnswer(const QString &pathPrefix, const Answer &answer);

    QList<RecordedRequest> requests() const;
    // The requests whose path starts with the prefix.
    QList<RecordedRequest> requests(const QString &pathPrefix) const;
    bool waitForRequests(int count, int timeoutMs = 20000);
    bool waitForRequests(const QString &pathPrefix, int count, int timeoutMs = 20000);
    void clearRequests();

private:
    void onNewConnection();
    Answer answerFor(const QByteArray &path);

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QList<RecordedRequest> m_requests;
    QHash<QString, Answer> m_standing;
    QHash<QString, QQueue<Answer>> m_queued;
};
