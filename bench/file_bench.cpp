// Measures sending a file to the page as base64 pieces against Qt alone doing the same over a
// bare QWebSocket, each in its own process. See README.md beside this file.
//
//     file_bench [--megabytes 30] [--rounds 5]
//
// Per round: the time from the request to the page's last piece, and how far the sending
// process's resident memory rose above what it held before the request (its peak, reset before
// each round through /proc/<pid>/clear_refs).

#include "benchprocess.h"
#include "pageclient.h"
#include "serviceprocess.h"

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
Round measureRound(qint64 pid, const std::function<void()> &request, const std::function<bool()> &lastPieceIn)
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
    round.peakGrowthMiB = (peakResidentKiB(pid) - before) / 1024.0;
    return lastPieceIn() ? round : Round{};
}

// The page: a bare socket that asks for the file by the method's name, as the channel's own
// JavaScript client does, and counts the pieces without parsing them.
std::vector<Round> serviceRounds(const QString &path, qint64 size, int rounds)
{
    ServiceProcess service;
    if (!service.start())
        return {};
    const qint64 pid = pidOfProgram(service.programPath());
    PageClient directory;
    if (!directory.connectTo(service.url()))
        return {};
    const int replySignal = directory.signalIndex(QStringLiteral("sendPrintInfo"));
    directory.close();

    QWebSocket page;
    int pieces = 0;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&pieces](const QString &frame) {
        if (frame.startsWith(QLatin1String(R"({"args":["fileB)")))
            ++pieces;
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
    std::vector<Round> results;
    for (int i = 0; i < rounds; ++i) {
        const int target = pieces + pieceCount(size);
        results.push_back(measureRound(
            pid,
            [&] {
                send({{"type", invokeMethodMessage},
                      {"object", "dialog"},
                      {"method", "get_functionTypes"},
                      {"args", QJsonArray{"getFileBase64", path, "", ""}},
                      {"id", i + 1}});
            },
            [&] { return pieces >= target; }));
    }
    page.close();
    service.stop();
    return results;
}

std::vector<Round> bareRounds(const QString &path, qint64 size, int rounds)
{
    const quint16 port = freeLocalPort();
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorl_bench_fileserver"),
                 {QString::number(port)});
    if (!server.waitForReadyRead(10000))
        return {};
    QWebSocket socket;
    int received = 0;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&received](const QString &) { ++received; });
    QEventLoop connected;
    QObject::connect(&socket, &QWebSocket::connected, &connected, &QEventLoop::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    connected.exec();
    std::vector<Round> results;
    for (int i = 0; i < rounds; ++i) {
        const int target = received + pieceCount(size);
        results.push_back(measureRound(
            server.processId(), [&] { socket.sendTextMessage(path); }, [&] { return received >= target; }));
    }
    socket.close();
    server.kill();
    server.waitForFinished();
    return results;
}

double medianMs(std::vector<Round> rounds)
{
    std::sort(rounds.begin(), rounds.end(), [](const Round &a, const Round &b) { return a.ms < b.ms; });
    return rounds.empty() ? 0 : rounds[rounds.size() / 2].ms;
}

double largestGrowth(const std::vector<Round> &rounds)
{
    double largest = 0;
    for (const Round &round : rounds)
        largest = std::max(largest, round.peakGrowthMiB);
    return largest;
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
    const std::vector<Round> service = serviceRounds(path, size, rounds);
    const std::vector<Round> bare = bareRounds(path, size, rounds);
    if (service.empty() || bare.empty()) {
        out() << "a server did not start\n";
        return 1;
    }
    const double textMiB = base64Length(size) / (1024.0 * 1024.0);
    const auto row = [&](const char *name, const std::vector<Round> &results) {
        out() << "| " << name << " | " << QString::number(medianMs(results), 'f', 0) << " | "
              << QString::number(largestGrowth(results), 'f', 0) << " | "
              << QString::number(largestGrowth(results) / textMiB, 'f', 2) << " |\n";
    };
    out() << "file " << size / (1024 * 1024) << " MiB, base64 text " << QString::number(textMiB, 'f', 1) << " MiB in "
          << pieceCount(size) << " pieces, " << rounds << " rounds\n\n"
          << "| sender | median ms to the last piece | peak memory growth, MiB | growth / text size |\n"
          << "|---|---|---|---|\n";
    row("bare Qt WebSocket", bare);
    row("service, getFileBase64", service);
    out() << "\ntime ratio: " << QString::number(medianMs(service) / medianMs(bare), 'f', 2) << "\n";
    return 0;
}
