#pragma once

#include <QString>
#include <QTcpServer>
#include <QUrl>

// A small HTTP server on 127.0.0.1 that serves the files of one folder by name,
// so that a browser loads pages from a real web origin.
class PageServer : public QObject
{
    Q_OBJECT
public:
    explicit PageServer(const QString &folder, QObject *parent = nullptr);

    bool listen();
    // The URL of a file of the folder under the given host name (which must resolve to 127.0.0.1).
    QUrl url(const QString &fileName, const QString &host = QStringLiteral("127.0.0.1")) const;

private:
    void answer(QTcpSocket *socket);

    QString m_folder;
    QTcpServer m_server;
};
