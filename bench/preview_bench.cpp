// Measures the live preview and a page call's round trip against the real service
// on the stand-in camera library. See README.md beside this file.
//
//     preview_bench [--seconds S] [--rounds N]
//
// For 1, 2 and 3 cameras with 1 and 4 pages: preview frames delivered per second
// per camera, and the service's CPU time per frame, beside the camera library's
// own CPU time for the same frames (measured in this process on the same rig and
// paced the same way). Then the round trip of get_actionType("getVersion")
// against a bare WebSocket echo server.

#include "benchpage.h"
#include "benchprocess.h"
#include "quorlDll.h"
#include "serviceprocess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int warmUpMs = 2000;
constexpr int framePeriodMs = 160;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QJsonArray rigCameras(int count)
{
    const auto camera = [](const char *name, int type, const char *colour, QJsonArray sizes) {
        return QJsonObject{{"name", QString::fromUtf8(name)},
                           {"type", type},
                           {"color", colour},
                           {"resolutions", QJsonObject{{"MJPG", sizes}}}};
    };
    // The sizes the service opens: 2592 x 1944 primary, 1280 x 960 secondary, 640 x 480 infrared.
    const QJsonArray all{
        camera("USB视频设备 A", 1, "#3050c8", QJsonArray{QJsonArray{2592, 1944}, QJsonArray{1280, 720}}),
        camera("USB视频设备 B", 2, "#30a050", QJsonArray{QJsonArray{1280, 960}, QJsonArray{640, 480}}),
        camera("USB视频设备 IR", 3, "#a0a0a0", QJsonArray{QJsonArray{640, 480}})};
    QJsonArray cameras;
    for (int i = 0; i < count; ++i)
        cameras.append(all.at(i));
    return cameras;
}

QString writeRig(const QTemporaryDir &dir, int cameras)
{
    const QString path = dir.filePath(QStringLiteral("rig%1.json").arg(cameras));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{"cameras", rigCameras(cameras)}}).toJson());
    return path;
}

// Previewing cameras of a layout: the infrared camera has no preview, it feeds the liveness detection.
int previews(int cameras)
{
    return qMin(cameras, 2);
}

// Time on a CPU of every thread of the process, to the nanosecond (no thread of
// the service ends while it is measured).
double processCpuSeconds(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double seconds = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return seconds;
}

double ownCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Lets the pages take their frames for a while.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void QUORL_CALL ignoreLiveness(int, void *)
{
}

// What the camera library itself spends on the frames of one layout: this process
// opens the same cameras and runs the grab, resize and encode of every preview
// frame at the same pace, with the liveness detection where the layout has it.
double libraryCpuPerFrame(const QString &rig, int cameras, int seconds)
{
    qputenv("QUORL_RIG", rig.toUtf8());
    if (!QuorlGlobal_InitDevs(0, nullptr))
        return 0;
    std::vector<QuorlDevice> devices;
    std::vector<QuorlVideo> videos;
    for (int i = 0; i < cameras; ++i) {
        devices.push_back(QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, i));
        videos.push_back(QuorlDevice_CreateVideo(devices.back(), 0, QUORL_SUBTYPE_MJPG, nullptr, nullptr, 0, nullptr,
                                                 0, 2));
    }
    if (cameras == 3)
        QuorlGlobal_StartDetectFaceLive(videos[1], nullptr, videos[2], nullptr, ignoreLiveness, nullptr);

    std::atomic<bool> running{true};
    std::atomic<int> frames{0};
    std::vector<std::unique_ptr<QThread>> pumps;
    for (int i = 0; i < previews(cameras); ++i) {
        QuorlVideo video = videos[static_cast<size_t>(i)];
        pumps.emplace_back(QThread::create([&running, &frames, video] {
            QElapsedTimer period;
            while (running) {
                period.start();
                if (QuorlImage image = QuorlVideo_CreateImage(video, 0, nullptr)) {
                    QuorlImage_Resize(image, 800, 600, 0);
                    QuorlGlobal_DestroyString(QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, 0x400));
                    QuorlImage_Release(image);
                    ++frames;
                }
                QThread::msleep(static_cast<unsigned long>(qMax<qint64>(0, framePeriodMs - period.elapsed())));
            }
        }));
        pumps.back()->start();
    }
    // Measured after the same warm-up as the service.
    QThread::msleep(warmUpMs);
    const double cpuBefore = ownCpuSeconds();
    const int framesBefore = frames;
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double cpu = ownCpuSeconds() - cpuBefore;
    const int measuredFrames = frames - framesBefore;
    running = false;
    for (auto &pump : pumps)
        pump->wait();

    if (cameras == 3)
        QuorlGlobal_StopDetectFaceLive();
    for (QuorlVideo video : videos)
        QuorlVideo_Release(video);
    for (QuorlDevice device : devices)
        QuorlDevice_Release(device);
    QuorlGlobal_DeinitDevs();
    return measuredFrames > 0 ? cpu / measuredFrames : 0;
}

struct PreviewResult
{
    double slowestFps = 0;
    double serviceCpuMsPerFrame = 0;
    double libraryCpuMsPerFrame = 0;
    double engineCorePercentPerCamera = 0;
};

bool measurePreview(const QString &rig, int cameras, int pageCount, int seconds, PreviewResult &result)
{
    ServiceProcess service;
    service.setEnvironment(QStringLiteral("QUORL_RIG"), rig);
    if (!service.start())
        return false;
    const qint64 pid = pidOfProgram(service.programPath());

    PageClient directory;
    if (!directory.connectTo(service.url()))
        return false;
    directory.close();
    std::vector<std::unique_ptr<BenchPage>> pages;
    for (int i = 0; i < pageCount; ++i) {
        pages.push_back(std::make_unique<BenchPage>(directory));
        if (!pages.back()->open(service.url()))
            return false;
        for (const char *signal : {"sendPrintInfo", "send_priImgData", "send_subImgData"})
            pages.back()->connectSignal(QLatin1String(signal));
    }
    BenchPage &first = *pages.front();
    first.invoke(QStringLiteral("html_loaded"), {cameras == 1 ? QStringLiteral("one") : QStringLiteral("two")});
    if (!first.waitForResponse())
        return false;
    if (cameras == 3) {
        first.invoke(QStringLiteral("get_actionType"), {QStringLiteral("startLive")});
        first.waitForResponse();
    }

    runEventLoop(warmUpMs);
    for (auto &page : pages)
        page->resetFrames();
    const double cpuBefore = processCpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    runEventLoop(seconds * 1000);
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds(pid) - cpuBefore;

    const QStringList channels{QStringLiteral("send_priImgData"), QStringLiteral("send_subImgData")};
    int framesAtFirstPage = 0;
    result.slowestFps = 1e9;
    for (auto &page : pages) {
        for (int side = 0; side < previews(cameras); ++side) {
            const int frames = page->frames(channels.at(side));
            result.slowestFps = qMin(result.slowestFps, frames / elapsed);
            if (page == pages.front())
                framesAtFirstPage += frames;
        }
    }
    service.stop();

    result.libraryCpuMsPerFrame = libraryCpuPerFrame(rig, cameras, seconds) * 1000;
    result.serviceCpuMsPerFrame = framesAtFirstPage ? cpu * 1000 / framesAtFirstPage : 0;
    const double engineCpu = cpu - result.libraryCpuMsPerFrame / 1000 * framesAtFirstPage;
    result.engineCorePercentPerCamera = engineCpu / elapsed / previews(cameras) * 100;
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> echoRoundTrips(int rounds, const QString &message)
{
    const quint16 port = freeLocalPort();
    QProcess echo;
    echo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorl_bench_echo"),
               {QString::number(port)});
    if (!echo.waitForReadyRead(10000))
        return {};
    QWebSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    loop.exec();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        socket.sendTextMessage(message);
        loop.exec();
        times.push_back(clock.nsecsElapsed() / 1e3);
    }
    socket.close();
    echo.kill();
    echo.waitForFinished();
    return times;
}

std::vector<double> serviceRoundTrips(int rounds)
{
    ServiceProcess service;
    if (!service.start())
        return {};
    PageClient directory;
    if (!directory.connectTo(service.url()))
        return {};
    directory.close();
    BenchPage page(directory);
    if (!page.open(service.url()) || !page.connectSignal(QStringLiteral("sendPrintInfo")))
        return {};
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        page.invoke(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")});
        const qint64 micros = page.timeUntilSignal(QStringLiteral("sendPrintInfo"));
        page.waitForResponse();
        if (micros >= 0)
            times.push_back(double(micros));
    }
    service.stop();
    return times;
}

void measurePreviews(int seconds)
{
    QTemporaryDir rigs;
    out() << "## Live preview (" << seconds << " s per layout)\n\n"
          << "| cameras | pages | slowest camera, frames/s | service CPU ms/frame | camera library CPU ms/frame"
          << " | engine beyond the library, % of a core per camera |\n|---|---|---|---|---|---|\n";
    out().flush();
    for (int cameras = 1; cameras <= 3; ++cameras) {
        const QString rig = writeRig(rigs, cameras);
        for (int pages : {1, 4}) {
            PreviewResult result;
            if (!measurePreview(rig, cameras, pages, seconds, result)) {
                out() << "| " << cameras << " | " << pages << " | failed to run | | | |\n";
                continue;
            }
            out() << "| " << cameras << " | " << pages << " | " << QString::number(result.slowestFps, 'f', 2) << " | "
                  << QString::number(result.serviceCpuMsPerFrame, 'f', 2) << " | "
                  << QString::number(result.libraryCpuMsPerFrame, 'f', 2) << " | "
                  << QString::number(result.engineCorePercentPerCamera, 'f', 1) << " |\n";
            out().flush();
        }
    }
}

void measureRoundTrips(int rounds)
{
    const QString callFrame =
        QStringLiteral(R"({"args":["getVersion"],"id":7,"method":9,"object":"dialog","type":6})");
    const double echoMedian = median(echoRoundTrips(rounds, callFrame));
    const double serviceMedian = median(serviceRoundTrips(rounds));
    out() << "\n## Page call round trip (" << rounds << " calls)\n\n"
          << "| server | median, microseconds |\n|---|---|\n"
          << "| bare WebSocket echo | " << QString::number(echoMedian, 'f', 0) << " |\n"
          << "| service, get_actionType(\"getVersion\") to its reply | " << QString::number(serviceMedian, 'f', 0)
          << " |\n"
          << "| ratio | " << QString::number(echoMedian > 0 ? serviceMedian / echoMedian : 0, 'f', 2) << " |\n";
    out().flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("seconds"), QStringLiteral("Measuring time per layout."),
                       QStringLiteral("seconds"), QStringLiteral("10")});
    options.addOption({QStringLiteral("rounds"), QStringLiteral("Round trips per server."), QStringLiteral("n"),
                       QStringLiteral("1000")});
    const QCommandLineOption roundTripsOnly(QStringLiteral("round-trips-only"),
                                            QStringLiteral("Measure only the page call round trip."));
    options.addOption(roundTripsOnly);
    options.process(application);
    const int seconds = qBound(1, options.value(QStringLiteral("seconds")).toInt(), 60);
    const int rounds = qBound(10, options.value(QStringLiteral("rounds")).toInt(), 100000);

    if (!options.isSet(roundTripsOnly))
        measurePreviews(seconds);
    measureRoundTrips(rounds);
    return 0;
}
