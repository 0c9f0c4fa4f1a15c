#pragma once

// A real FTP server for tests: the Debian pyftpdlib on 127.0.0.1 at a free port, serving a
// temporary folder with write access for one user.
//
//     FtpServer ftp;
//     QVERIFY(ftp.start());
//     ftp.url()              // "ftp://tester:<password>@127.0.0.1:<port>/"
//     ftp.path("in/a.jpg")   // where an upload of "in/a.jpg" lands on disk

#include "childprocess.h"

#include <QString>
#include <QTemporaryDir>

class FtpServer
{
public:
    FtpServer();
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // True once the server accepts connections.
    bool start(int timeoutMs = 20000);
    quint16 port() const { return m_port; }
    QString user() const;
    QString password() const;
    // The server's root with the user's credentials.
    QString url() const;
    // The file or folder on disk behind a path below the server's root.
    QString path(const QString &relative) const;

private:
    QTemporaryDir m_root;
    quint16 m_port = 0;
    ChildProcess m_process;
};
