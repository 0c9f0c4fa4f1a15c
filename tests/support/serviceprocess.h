#pragma once

// Runs the built program as its own process, the way a user would, isolated from
// every other test:
//
//     ServiceProcess service;                          // copies <build>/bin, picks a free port
//     service.setIniValue("https/allowedOrigins", "null");
//     service.setEnvironment("QUORL_RIG", rigPath);
//     QVERIFY(service.start());                        // waits until the port accepts connections
//     PageClient page;
//     QVERIFY(page.connectTo(service.url()));
//     ...
//     QVERIFY(service.stop());                         // SIGTERM, then waits for the exit
//     QCOMPARE(service.exitCode(), 0);
//
// Each instance has its own copy of the bin folder (so "confing.ini" and the
// companion program are its own), its own working directory (the "log" folder),
// and its own HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR (the single-instance lock) and
// TMPDIR, so test programs may run in parallel.

#include "childprocess.h"
#include <QMap>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <memory>

class ServiceProcess
{
public:
    static const int kDefaultTimeoutMs = 20000;

    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    // Set before start(). Keys are "group/name"; values are written into the ini
    // file as given (ini syntax), after "https/listenPort".
    void setIniValue(const QString &key, const QString &value);
    // Without an ini file the program creates one and listens on its default port.
    void setWriteIni(bool write);
    void setPort(quint16 port);
    void setEnvironment(const QString &name, const QString &value);

    // launch() and waitForListening() in one.
    bool start(int timeoutMs = kDefaultTimeoutMs);
    void launch();
    // True once the port accepts connections; false if the process ends first.
    bool waitForListening(int timeoutMs = kDefaultTimeoutMs);
    // Sends the signal (the exit path of the tray menu) and waits for the exit.
    bool stop(int signalNumber = SIGTERM, int timeoutMs = kDefaultTimeoutMs);
    bool waitForExit(int timeoutMs = kDefaultTimeoutMs);
    bool isRunning() const;
    qint64 processId() const;
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;

    // Another process of the same copied program with the same environment, in the
    // given working directory; the caller waits for it.
    std::unique_ptr<QProcess> launchAnotherInstance(const QString &workingDirectory) const;

    quint16 port() const;
    QUrl url() const;
    QString binDir() const;
    QString workDir() const;
    QString homeDir() const;
    QString iniPath() const;
    QString programPath() const;
    QString companionPath() const;
    // Live processes of this user running this instance's copy of the companion program.
    QList<qint64> companionProcesses() const;
    QProcessEnvironment environment() const;
    // The day's log file under the working directory, once the service wrote the lines of what
    // it answered; empty when there is none.
    QString logText() const;

private:
    void waitUntilTheEventLoopWaits() const;
    void writeIni() const;

    QTemporaryDir m_root;
    quint16 m_port = 0;
    bool m_writeIni = true;
    QMap<QString, QString> m_ini;
    QProcessEnvironment m_environment;
    ChildProcess m_process;
};

// A port that was free a moment ago on 127.0.0.1, and that no other test program is given while
// this one runs.
quint16 freeLocalPort();
