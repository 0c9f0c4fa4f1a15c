/*
 * Serves the files of one folder over HTTP on the loopback address, for pages opened by a browser
 * in tests. Each accepted socket calls answer() when data arrives, gets one response and is
 * closed, then deletes itself. listen() has to come before url(), since the port is known only
 * then.
 */
#include "pageserver.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTcpSocket>

PageServer::PageServer(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool PageServer::listen()
{
    // No port is given, so the system picks a free one.
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl PageServer::url(const QString &fileName, const QString &host) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(m_server.serverPort());
    url.setPath(QLatin1Char('/') + fileName);
    return url;
}

// One request per connection: the request line names the file; anything else is 404.
void PageServer::answer(QTcpSocket *socket)
{
    // readyRead can fire before the first line is complete, and again for later headers; the
    // property keeps a second response from being sent.
    if (!socket->canReadLine() || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
    // "GET /a.html?x=1 HTTP/1.1" gives the path /a.html and the name a.html; the query is dropped.
    const QString path =
        requestLine.value(1).isEmpty() ? QString() : QUrl(QString::fromLatin1(requestLine.value(1))).path();
    const QString name = path.mid(1);
    QFile file(QDir(m_folder).filePath(name));
    QByteArray head;
    QByteArray body;
    // The path "/" leaves an empty name, and a name with a further slash is refused: both get the
    // 404.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && file.open(QIODevice::ReadOnly)) {
        body = file.readAll();
        const QString type = QMimeDatabase().mimeTypeForFile(file.fileName()).name();
        head = "HTTP/1.1 200 OK\r\nContent-Type: " + type.toLatin1() + "; charset=utf-8\r\n";
    } else {
        head = "HTTP/1.1 404 Not Found\r\n";
    }
    socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the pending bytes have been written.
    socket->disconnectFromHost();
}
