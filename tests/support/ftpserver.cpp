/*
 * Runs an FTP server as a child process for the lifetime of the object. start() picks the port,
 * launches the server and polls until it greets; url() has port 0 before that.
 */
#include "ftpserver.h"
#include "serviceprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

FtpServer::FtpServer()
{
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
}

FtpServer::~FtpServer()
{
    // The process is ended before the members are destroyed, so the server is no longer using the
    // temporary folder when that is removed. It gets five seconds to end by itself before it is
    // killed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FtpServer::start(int timeoutMs)
{
    m_port = freeLocalPort();
    // The system's interpreter: the server library is a Debian package.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-w"),
                     QStringLiteral("-d"), m_root.path(), QStringLiteral("-u"), user(), QStringLiteral("-P"),
                     password()});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    // A server that exits early ends the loop at once. The deadline is checked only between
    // probes, so the last one can overrun it by about 2.5 seconds.
    while (waited.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (probe.waitForConnected(500) && probe.waitForReadyRead(2000))  // the greeting
            return true;
        QTest::qWait(50);
    }
    return false;
}

QString FtpServer::user() const
{
    return QStringLiteral("tester");
}

QString FtpServer::password() const
{
    return QStringLiteral("Secret-Pw-4711");
}

QString FtpServer::url() const
{
    return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(user(), password()).arg(m_port);
}

QString FtpServer::path(const QString &relative) const
{
    return QDir(m_root.path()).filePath(relative);
}
