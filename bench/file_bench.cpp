// Measures sending a file to the page as base64 pieces against Qt alone doing the same over a
// bare QWebSocket, each in its own process. See README.md beside this file.
//
//     file_bench [--megabytes 30] [--rounds 5]
//
// Per round: the time from the request to the page's last piece, and how far the sending
// process's resident memory rose (its peak, reset before each round through /proc/<pid>/clear_refs)
// above what it held before the request, and above what it held idle, before its first transfer:
// the second counts what a process keeps from one transfer to the next.

#include "benchprocess.h"
#include "pageclient.h"
#include "processmemory.h"
#include "serviceprocess.h"
#include "spread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qint64 pieceSize = 20 * 1024 * 1024;
constexpr int transferTimeoutMs = 120000;
// QWebChannel message types.
constexpr int initMessage = 3;
constexpr int invokeMethodMessage = 6;
constexpr int connectToSignalMessage = 7;

struct Round
{
    double ms = 0;
    double peakGrowthMiB = 0;
    double peakAboveIdleMiB = 0;
};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

qint64 base64Length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

int pieceCount(qint64 bytes)
{
    return static_cast<int>(std::max<qint64>(1, (base64Length(bytes) + pieceSize - 1) / pieceSize));
}

QString writeFile(const QString &path, qint64 size)
{
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the file to send");
    return path;
}

// One round against a process: the request goes out, the clock runs until the last piece is in.
Round measureRound(qint64 pid, qint64 idleKiB, const std::function<void()> &request,
                   const std::function<bool()> &lastPieceIn)
{
    const qint64 before = residentKiB(pid);
    resetPeakResident(pid);
    QElapsedTimer clock;
    clock.start();
    request();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (lastPieceIn() || clock.elapsed() > transferTimeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    Round round;
    round.ms = clock.nsecsElapsed() / 1e6;
    const qint64 peak = peakResidentKiB(pid);
    round.peakGrowthMiB = (peak - before) / 1024.0;
    round.peakAboveIdleMiB = (peak - idleKiB) / 1024.0;
    return lastPieceIn() ? round : Round{};
}

// A sending process and its page: a request starts a transfer, the page counts the pieces.
struct Sender
{
    qint64 pid = -1;
    qint64 idleKiB = 0;
    std::function<void(int id)> request;
    int pieces = 0;
};

// The page: a bare socket that asks for the file by the method's name, as the channel's own
// JavaScript client does, and counts the pieces without parsing them.
bool connectServicePage(ServiceProcess &service, QWebSocket &page, const QString &path, Sender &sender)
{
    if (!service.start())
        return false;
    sender.pid = pidOfProgram(service.programPath());
    PageClient directory;
    if (!directory.connectTo(service.url()))
        return false;
    const int replySignal = directory.signalIndex(QStringLiteral("sendPrintInfo"));
    directory.close();

    QObject::connect(&page, &QWebSocket::textMessageReceived, [&sender](const QString &frame) {
        if (frame.startsWith(QLatin1String(R"({"args":["fileB)")))
            ++sender.pieces;
    });
    QEventLoop connected;
    QObject::connect(&page, &QWebSocket::connected, &connected, &QEventLoop::quit);
    page.open(service.url());
    connected.exec();
    const auto send = [&page](const QJsonObject &message) {
        page.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    };
    // The channel answers a page only after its init.
    send({{"type", initMessage}, {"id", 0}});
    send({{"type", connectToSignalMessage}, {"object", "dialog"}, {"signal", replySignal}});
    sender.request = [send, path](int id) {
        send({{"type", invokeMethodMessage},
              {"object", "dialog"},
              {"method", "get_functionTypes"},
              {"args", QJsonArray{"getFileBase64", path, "", ""}},
              {"id", id}});
    };
    return true;
}

// The bare server's first line names its event loop.
bool connectBarePage(QProcess &server, QWebSocket &socket, const QString &path, Sender &sender, QString &loop)
{
    const quint16 port = freeLocalPort();
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorl_bench_fileserver"),
                 {QString::number(port)});
    if (!server.waitForReadyRead(10000))
        return false;
    loop = QString::fromUtf8(server.readLine().trimmed());
    sender.pid = server.processId();
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&sender](const QString &) { ++sender.pieces; });
    QEventLoop connected;
    QObject::connect(&socket, &QWebSocket::connected, &connected, &QEventLoop::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    connected.exec();
    sender.request = [&socket, path](int) { socket.sendTextMessage(path); };
    return socket.state() == QAbstractSocket::ConnectedState;
}

Round transfer(Sender &sender, qint64 size, int id)
{
    const int target = sender.pieces + pieceCount(size);
    return measureRound(
        sender.pid, sender.idleKiB, [&] { sender.request(id); }, [&] { return sender.pieces >= target; });
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("megabytes"), QStringLiteral("Size of the file in MiB."), QStringLiteral("n"),
                      QStringLiteral("30")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Transfers measured per server."), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.process(application);
    const qint64 size = parser.value(QStringLiteral("megabytes")).toLongLong() * 1024 * 1024;
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("file.bin")), size);
    ServiceProcess service;
    QWebSocket servicePage;
    Sender serviceSender;
    QProcess bareServer;
    QWebSocket barePage;
    Sender bareSender;
    QString bareLoop;
    if (!connectServicePage(service, servicePage, path, serviceSender)
        || !connectBarePage(bareServer, barePage, path, bareSender, bareLoop)) {
        out() << "a server did not start\n";
        return 1;
    }
    // Transfers in turns, the order swapped every round, after one untimed transfer each.
    serviceSender.idleKiB = residentKiB(serviceSender.pid);
    bareSender.idleKiB = residentKiB(bareSender.pid);
    transfer(serviceSender, size, 0);
    transfer(bareSender, size, 0);
    std::vector<Round> serviceRounds;
    std::vector<Round> bareRounds;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            bareRounds.push_back(transfer(bareSender, size, i + 1));
            serviceRounds.push_back(transfer(serviceSender, size, i + 1));
        } else {
            serviceRounds.push_back(transfer(serviceSender, size, i + 1));
            bareRounds.push_back(transfer(bareSender, size, i + 1));
        }
    }
    servicePage.close();
    barePage.close();
    service.stop();
    bareServer.kill();
    bareServer.waitForFinished();

    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        if (serviceRounds[i].ms <= 0 || bareRounds[i].ms <= 0) {
            out() << "a transfer did not finish\n";
            return 1;
        }
        ratios.push_back(serviceRounds[i].ms / bareRounds[i].ms);
    }
    const double textMiB = base64Length(size) / (1024.0 * 1024.0);
    const auto row = [&](const QString &name, const std::vector<Round> &results) {
        std::vector<double> ms;
        std::vector<double> growth;
        std::vector<double> aboveIdle;
        for (const Round &round : results) {
            ms.push_back(round.ms);
            growth.push_back(round.peakGrowthMiB);
            aboveIdle.push_back(round.peakAboveIdleMiB);
        }
        out() << "| " << name << " | " << format(spread(ms), 0) << " | " << format(spread(growth), 0) << " | "
              << format(spread(aboveIdle), 0) << " |\n";
    };
    out() << "file " << size / (1024 * 1024) << " MiB, base64 text " << QString::number(textMiB, 'f', 1) << " MiB in "
          << pieceCount(size) << " pieces, " << rounds << " rounds each side in turns (min / median / max)\n\n"
          << "| sender | ms to the last piece | peak memory above the RSS before the request, MiB "
          << "| peak memory above the idle process, MiB |\n"
          << "|---|---|---|---|\n";
    row(QStringLiteral("bare Qt WebSocket, ") + bareLoop, bareRounds);
    row(QStringLiteral("service, getFileBase64"), serviceRounds);
    out() << "\ntime ratio service / bare, round by round: " << format(spread(ratios), 2) << "\n";
    return 0;
}
