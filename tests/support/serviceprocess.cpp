#include "serviceprocess.h"

#include "companion.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

const QString kListenPortKey = QStringLiteral("https/listenPort");
const int kConnectAttemptMs = 200;

// Hard links are cheap and keep the copy's own paths; a copy serves across file systems.
void copyBinFolder(const QString &from, const QString &to)
{
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    std::error_code error;
    fs::copy(from.toStdString(), to.toStdString(), options | fs::copy_options::create_hard_links, error);
    if (error) {
        fs::remove_all(to.toStdString(), error);
        fs::copy(from.toStdString(), to.toStdString(), options);
    }
    // Left-overs of a manual run in the build folder are not part of the program.
    QFile::remove(to + QStringLiteral("/confing.ini"));
    QDir(to + QStringLiteral("/log")).removeRecursively();
}

// Claims the port among the test programs of this machine until this program ends, however it
// ends: a name in the abstract local socket space, bound by a socket kept open on purpose and
// not inherited by the programs it starts. False when another program holds it.
bool reserveForThisProgram(quint16 port)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = "quorl-test-port-" + QByteArray::number(port);
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));  // sun_path[0] 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(name.size()));
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(socket);
        return false;
    }
    return true;
}

QString makeFolder(const QString &path, QFile::Permissions permissions)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, permissions);
    return path;
}

}  // namespace

// Below the system's range of ports for outgoing connections: the many connections that tests
// running side by side make cannot take the port between this choice and the server's listen.
// Nor can another test program choose it meanwhile: the choice is reserved for this program's run.
quint16 freeLocalPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    const int firstEphemeral =
        range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ').value(0).toInt() : 0;
    constexpr int kLowestPort = 10000;
    QTcpServer probe;
    for (int attempt = 0; firstEphemeral > kLowestPort && attempt < 100; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(kLowestPort, firstEphemeral));
        if (reserveForThisProgram(port) && probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ServiceProcess::ServiceProcess()
    : m_port(freeLocalPort())
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    const auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    copyBinFolder(QStringLiteral(QUORL_BIN_DIR), binDir());
    makeFolder(workDir(), privateFolder);
    makeFolder(homeDir() + QStringLiteral("/.config"), privateFolder);
    m_environment.insert(QStringLiteral("HOME"), homeDir());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDir() + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                         makeFolder(m_root.filePath(QStringLiteral("runtime")), privateFolder));
    m_environment.insert(QStringLiteral("TMPDIR"), makeFolder(m_root.filePath(QStringLiteral("tmp")), privateFolder));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProgram(programPath());
    m_process.setWorkingDirectory(workDir());
    // Sanitizer reports of the service show up in the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

ServiceProcess::~ServiceProcess()
{
    if (isRunning() && !stop()) {
        m_process.kill();
        m_process.waitForFinished();
    }
    // A service that crashed leaves its companion behind.
    for (qint64 pid : companionProcesses())
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void ServiceProcess::setIniValue(const QString &key, const QString &value)
{
    m_ini.insert(key, value);
}

void ServiceProcess::setWriteIni(bool write)
{
    m_writeIni = write;
}

void ServiceProcess::setPort(quint16 port)
{
    m_port = port;
}

void ServiceProcess::setEnvironment(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

bool ServiceProcess::start(int timeoutMs)
{
    launch();
    return waitForListening(timeoutMs);
}

void ServiceProcess::launch()
{
    if (m_writeIni)
        writeIni();
    m_process.setProcessEnvironment(m_environment);
    m_process.start();
}

bool ServiceProcess::waitForListening(int timeoutMs)
{
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const bool listening = QTest::qWaitFor(
        [this] {
            if (!isRunning())
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(kConnectAttemptMs);
        },
        timeoutMs);
    return listening && isRunning();
}

bool ServiceProcess::stop(int signalNumber, int timeoutMs)
{
    if (!isRunning())
        return false;
    ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
    return waitForExit(timeoutMs);
}

bool ServiceProcess::waitForExit(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !isRunning(); }, timeoutMs);
}

bool ServiceProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 ServiceProcess::processId() const
{
    return m_process.processId();
}

int ServiceProcess::exitCode() const
{
    return m_process.exitCode();
}

QProcess::ExitStatus ServiceProcess::exitStatus() const
{
    return m_process.exitStatus();
}

std::unique_ptr<QProcess> ServiceProcess::launchAnotherInstance(const QString &workingDirectory) const
{
    auto process = std::make_unique<ChildProcess>();
    process->setProgram(programPath());
    process->setWorkingDirectory(workingDirectory);
    process->setProcessEnvironment(m_environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    return process;
}

quint16 ServiceProcess::port() const
{
    return m_port;
}

QUrl ServiceProcess::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

QString ServiceProcess::binDir() const
{
    return m_root.filePath(QStringLiteral("bin"));
}

QString ServiceProcess::workDir() const
{
    return m_root.filePath(QStringLiteral("work"));
}

QString ServiceProcess::homeDir() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString ServiceProcess::iniPath() const
{
    return binDir() + QStringLiteral("/confing.ini");
}

QString ServiceProcess::programPath() const
{
    return binDir() + QStringLiteral("/quorl_socket");
}

QString ServiceProcess::companionPath() const
{
    return binDir() + QStringLiteral("/serviceCompanion");
}

QList<qint64> ServiceProcess::companionProcesses() const
{
    return processesRunning(companionPath());
}

QProcessEnvironment ServiceProcess::environment() const
{
    return m_environment;
}

// The service writes the log lines of what its event loop handled after the replies went out,
// before the loop waits again: once its main thread waits in poll, every line of every reply a
// test has seen is in the file.
void ServiceProcess::waitUntilTheEventLoopWaits() const
{
    if (!isRunning())
        return;
    QFile wchan(QStringLiteral("/proc/%1/task/%1/wchan").arg(processId()));
    const bool waits = QTest::qWaitFor(
        [&] {
            if (!wchan.open(QIODevice::ReadOnly))
                return true;
            const bool inPoll = wchan.readAll().contains("poll");
            wchan.close();
            return inPoll;
        },
        kDefaultTimeoutMs);
    if (!waits)
        qWarning("The service's event loop did not wait within %d ms; its log may lack lines.", kDefaultTimeoutMs);
}

QString ServiceProcess::logText() const
{
    waitUntilTheEventLoopWaits();
    QFile file(workDir() + QStringLiteral("/log/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void ServiceProcess::writeIni() const
{
    QMap<QString, QString> values = m_ini;
    if (!values.contains(kListenPortKey))
        values.insert(kListenPortKey, QString::number(m_port));
    QMap<QString, QStringList> groups;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        groups[it.key().section(QLatin1Char('/'), 0, 0)].append(it.key().section(QLatin1Char('/'), 1) + QLatin1Char('=')
                                                                + it.value());
    QFile file(iniPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        file.write(QStringLiteral("[%1]\n%2\n").arg(it.key(), it.value().join(QLatin1Char('\n'))).toUtf8());
}
