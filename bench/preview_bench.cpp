// Measures the real service on the stand-in camera library: a page call's round trip
// beside a bare WebSocket echo, the first preview frame after a page load, the live
// preview with many pages, and memory over a long run. See README.md beside this file.
//
//     preview_bench [--runs N] [--rounds N] [--seconds S] [--only round-trip|first-frame|preview] [--pages N]
//     preview_bench --soak-minutes M

#include "benchpage.h"
#include "benchprocess.h"
#include "processmemory.h"
#include "serviceprocess.h"
#include "spread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>
#include <QTimer>

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Time given to a started service: idle before the timed page load, or already previewing before
// the streams are reset.
constexpr int warmUpMs = 2000;
// Call pairs made before the counted rounds, in the same loop under negative indexes.
constexpr int warmUpCalls = 300;
constexpr int soakSampleMs = 60000;
// Soak samples are indexed by minute; those before this one stay out of the growth figure, so
// memory taken up at the start does not count as growth.
constexpr int soakSettledMinute = 5;
constexpr int soakWindow = 5;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Flushes each time, so that finished rows show while a long measurement is still running, also
// when the output goes to a file or a pipe.
void print(const QString &text)
{
    out() << text;
    out().flush();
}

// Gives the first count cameras of a fixed list of three, so the order of the list decides the
// layouts: 1 is the primary camera alone, 3 adds the secondary and the infrared one. The count
// must not exceed 3.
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

// The camera count is part of the file name, so layouts written to one folder do not overwrite
// each other. The folder must outlive the services that are given the path.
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
    // Never more than the names in previewSignals(), which slowestStream indexes up to this
    // number: 1 camera gives 1, 3 cameras give 2.
    return qMin(cameras, 2);
}

const QStringList &previewSignals()
{
    static const QStringList names{QStringLiteral("send_priImgData"), QStringLiteral("send_subImgData")};
    return names;
}

// Waits without blocking the thread: the pages' sockets are served by this same event loop, so a
// plain sleep would leave frames unread and stamp them late.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of each thread of a process (nanoseconds, from schedstat), with its name.
struct ThreadTime
{
    QString name;
    double seconds = 0;
};

std::map<qint64, ThreadTime> threadTimes(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    std::map<qint64, ThreadTime> times;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        // A thread can end between the listing and the reading; its files then fail to open and it
        // is left out.
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // The first field of schedstat is the time spent running, in nanoseconds: "1500000000 2000
        // 40" becomes 1.5 s.
        times[task.toLongLong()] = {QString::fromUtf8(comm.readAll().trimmed()),
                                    schedstat.readAll().split(' ').value(0).toDouble() / 1e9};
    }
    return times;
}

struct CpuShares
{
    double mainThread = 0;
    double previewThreads = 0;
    double process = 0;
};

// Shares of one core between two readings; threads that came or went count with what they ran.
CpuShares cpuShares(qint64 pid, const std::map<qint64, ThreadTime> &before, const std::map<qint64, ThreadTime> &after,
                    double seconds)
{
    CpuShares shares;
    for (const auto &[tid, time] : after) {
        const auto earlier = before.find(tid);
        // A thread started since the first reading has no earlier entry and counts from zero.
        const double used = time.seconds - (earlier == before.end() ? 0 : earlier->second.seconds);
        // 0.5 s of running within 10 s is 5 % of one core. The sum over threads can pass 100 on
        // several cores.
        const double share = used / seconds * 100;
        shares.process += share;
        // On Linux the main thread's id equals the process id. The preview threads are known only
        // by their name, which fits the 15 characters the kernel keeps, and there may be several,
        // so theirs are added up. Other threads show only in the process total.
        if (tid == pid)
            shares.mainThread = share;
        else if (time.name == QLatin1String("customThread"))
            shares.previewThreads += share;
    }
    return shares;
}

double residentMegabytes(qint64 pid)
{
    // 2048 KiB gives 2.0; a negative reading is shown as 0.
    return std::max<qint64>(residentKiB(pid), 0) / 1024.0;
}

// The service with its pages connected to the reply and preview signals.
class LoadedService
{
public:
    // With a trace file, the stand-ins write every call into it (QUORL_TRACE).
    bool start(const QString &rig, int pageCount, const QString &trace = QString())
    {
        // The environment has to be set before the start, since a process receives it when it is
        // launched. An empty path leaves the variable alone.
        if (!rig.isEmpty())
            m_service.setEnvironment(QStringLiteral("QUORL_RIG"), rig);
        if (!trace.isEmpty())
            m_service.setEnvironment(QStringLiteral("QUORL_TRACE"), trace);
        if (!m_service.start())
            return false;
        m_pid = pidOfProgram(m_service.programPath());
        PageClient directory;
        if (!directory.connectTo(m_service.url()))
            return false;
        // The pages need only the indexes the directory has already learned. Its connection is
        // closed first, so that it is not one more client of the service during the measurement.
        directory.close();
        for (int i = 0; i < pageCount; ++i) {
            m_pages.push_back(std::make_unique<BenchPage>(directory));
            // init has to be answered before the signals are connected, because the service routes
            // nothing to a page until then.
            if (!m_pages.back()->open(m_service.url()) || !m_pages.back()->init())
                return false;
            m_pages.back()->connectSignal(QStringLiteral("sendPrintInfo"));
            for (const QString &signal : previewSignals())
                m_pages.back()->connectSignal(signal);
        }
        // The connect frames have no answer; a call behind them makes sure they arrived.
        for (auto &page : m_pages) {
            page->invoke(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")});
            if (!page->waitForResponse())
                return false;
        }
        return true;
    }

    // The page load of the first page, and the liveness detection with three cameras.
    bool load(int cameras)
    {
        // Only the first page sends the load, however many are connected. Any count other than 1
        // loads as "two", so three cameras take that load and then startLive for the infrared one.
        // Each call is awaited before the next, as a page remembers only its newest request.
        BenchPage &first = page();
        first.invoke(QStringLiteral("html_loaded"), {cameras == 1 ? QStringLiteral("one") : QStringLiteral("two")});
        if (!first.waitForResponse())
            return false;
        if (cameras == 3) {
            first.invoke(QStringLiteral("get_actionType"), {QStringLiteral("startLive")});
            return first.waitForResponse();
        }
        return true;
    }

    // Needs a start() that succeeded with at least one page; front() of an empty vector is
    // undefined.
    BenchPage &page() { return *m_pages.front(); }
    const std::vector<std::unique_ptr<BenchPage>> &pages() const { return m_pages; }
    qint64 pid() const { return m_pid; }
    QUrl url() const { return m_service.url(); }

private:
    ServiceProcess m_service;
    qint64 m_pid = -1;
    // Declared after the service so that it is destroyed before it: the sockets go first, then the
    // process they talk to.
    std::vector<std::unique_ptr<BenchPage>> m_pages;
};

// Slowest preview stream of any page and camera, frames per second from its first to its last frame.
double slowestStream(const LoadedService &service, int cameras)
{
    // Starts above any real rate, so the first stream replaces it. A stream with fewer than two
    // frames has the rate 0, so one stalled camera on one page brings the whole result to 0.
    double slowest = 1e9;
    for (const auto &page : service.pages()) {
        for (int side = 0; side < previews(cameras); ++side)
            slowest = qMin(slowest, page->stream(previewSignals().at(side)).rate());
    }
    return slowest;
}

// ---- Page call round trip --------------------------------------------------------------------

// Keeps this thread, and the processes it starts from now on, on one processor.
class ProcessorPin
{
public:
    explicit ProcessorPin(bool pin)
    {
        // Saved even when nothing is pinned, because the destructor restores it in either case.
        // Process 0 means the calling thread.
        sched_getaffinity(0, sizeof(m_all), &m_all);
        if (!pin)
            return;
        // Picks the highest processor this thread may use, not the highest of the machine: with 0
        // to 3 allowed it is 3, and under a narrower mask it stays inside that mask.
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_all))
                last = cpu;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        sched_setaffinity(0, sizeof(one), &one);
        m_cpu = last;
    }
    // Gives back the full mask, so the next measurement is not held on one processor. Copies are
    // deleted because each would restore the mask at its own end.
    ~ProcessorPin() { sched_setaffinity(0, sizeof(m_all), &m_all); }
    ProcessorPin(const ProcessorPin &) = delete;
    ProcessorPin &operator=(const ProcessorPin &) = delete;

    int cpu() const { return m_cpu; }

private:
    cpu_set_t m_all{};
    int m_cpu = -1;
};

struct RoundTripRun
{
    // Medians in microseconds, over the rounds in which both sides answered.
    double echoMedian = 0;
    double serviceMedian = 0;
    // CPU time of the service per call, whenever it ran (the log writer runs when the processor idles).
    double mainThreadCpuPerCall = 0;
    double processCpuPerCall = 0;
    // The echo's first line: the event loop it runs on.
    QString echoListening;
};

double median(std::vector<double> values)
{
    return spread(std::move(values)).median;
}

// One client, two servers, call by call in turns (the order swapped every call), after a
// warm-up; the same client code times both: send a text frame, wake on the next frame.
bool roundTripRun(int rounds, RoundTripRun &run)
{
    const quint16 port = freeLocalPort();
    QProcess echo;
    echo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorl_bench_echo"), {QString::number(port)});
    // The echo server prints its line only once it is listening, so waiting for it also makes sure
    // the client below can connect.
    if (!echo.waitForReadyRead(10000))
        return false;
    run.echoListening = QString::fromUtf8(echo.readLine().trimmed());
    LoadedService service;
    BenchPage echoClient;
    if (!service.start(QString(), 1) || !echoClient.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))))
        return false;
    BenchPage &page = service.page();

    std::vector<double> echoTimes;
    std::vector<double> serviceTimes;
    // The frame is built before roundTrip starts its clock, so making the JSON is not timed. The
    // wait afterwards makes sure the response itself is in, even if another frame ended the round
    // trip; left over, it would end the next one too early.
    const auto callService = [&] {
        const QString frame = page.invokeFrame(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")});
        const qint64 micros = page.roundTrip(frame);
        page.waitForResponse();
        return micros;
    };
    // The echo gets a frame of the size of the page's call.
    const QString echoFrame = page.invokeFrame(QStringLiteral("get_actionType"), {QStringLiteral("getVersion")});
    std::map<qint64, ThreadTime> cpuBefore;
    // With 2000 rounds this makes 2300 passes, from -300 to 1999, and records the last 2000. The
    // parity test also works below zero: -299 % 2 is -1, which takes the other branch, so the
    // order alternates during the warm-up as well.
    for (int i = -warmUpCalls; i < rounds; ++i) {
        // Read at the end of the warm-up, so the CPU time of the start and of the warm-up calls
        // stays out of the per-call figures.
        if (i == 0)
            cpuBefore = threadTimes(service.pid());
        qint64 echoMicros = 0;
        qint64 serviceMicros = 0;
        if (i % 2 == 0) {
            echoMicros = echoClient.roundTrip(echoFrame);
            serviceMicros = callService();
        } else {
            serviceMicros = callService();
            echoMicros = echoClient.roundTrip(echoFrame);
        }
        // A round counts for both sides or for neither, so the two medians come from the same
        // rounds.
        if (i >= 0 && echoMicros >= 0 && serviceMicros >= 0) {
            echoTimes.push_back(double(echoMicros));
            serviceTimes.push_back(double(serviceMicros));
        }
    }
    // Lines still queued are written once the calls stop; they count for the calls.
    runEventLoop(500);
    // With 1.0 as the duration a share is just CPU seconds times 100, which the next lines undo:
    // 0.2 s of main thread reads 20, and 20 / 100 / 2000 rounds * 1e6 is 100 µs per call.
    const CpuShares cpu = cpuShares(service.pid(), cpuBefore, threadTimes(service.pid()), 1.0);
    run.mainThreadCpuPerCall = cpu.mainThread / 100 / rounds * 1e6;
    run.processCpuPerCall = cpu.process / 100 / rounds * 1e6;
    echoClient.close();
    echo.kill();
    echo.waitForFinished();
    run.echoMedian = median(echoTimes);
    run.serviceMedian = median(serviceTimes);
    // Without a single complete round there are no medians to report, and the caller leaves the
    // run out.
    return !echoTimes.empty();
}

void measureRoundTrips(int runs, int rounds)
{
    print(QStringLiteral("## Page call round trip (%1 runs of %2 calls each side, medians per run; "
                         "min / median / max over the runs)\n\n"
                         "| placement | echo, µs | service, µs | service / echo | service CPU per call, "
                         "main thread, µs | service CPU per call, all threads, µs |\n|---|---|---|---|---|---|\n")
              .arg(runs)
              .arg(rounds));
    for (const bool pinned : {true, false}) {
        // Has to exist before roundTripRun starts the two servers, since child processes inherit
        // the mask. It ends with each pass of the loop, so the second placement starts from the
        // original mask.
        const ProcessorPin pin(pinned);
        std::vector<double> echo;
        std::vector<double> service;
        std::vector<double> ratio;
        std::vector<double> mainThreadCpu;
        std::vector<double> processCpu;
        QString echoListening;
        for (int i = 0; i < runs; ++i) {
            RoundTripRun run;
            if (!roundTripRun(rounds, run))
                continue;
            echoListening = run.echoListening;
            echo.push_back(run.echoMedian);
            service.push_back(run.serviceMedian);
            // Taken within each run, whose two sides were called in turns: 150 µs against 100 µs
            // gives 1.50. Load that slows one whole run touches both sides of its ratio.
            ratio.push_back(run.serviceMedian / run.echoMedian);
            mainThreadCpu.push_back(run.mainThreadCpuPerCall);
            processCpu.push_back(run.processCpuPerCall);
        }
        const QString placement =
            (pinned ? QStringLiteral("one processor (%1)").arg(pin.cpu()) : QStringLiteral("as scheduled"))
            + QStringLiteral(", echo ") + echoListening;
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                  .arg(placement, format(spread(echo), 0), format(spread(service), 0), format(spread(ratio), 2),
                       format(spread(mainThreadCpu), 0), format(spread(processCpu), 0)));
    }
    print(QStringLiteral("\n"));
}

// ---- First preview frame ---------------------------------------------------------------------

// What fresh memory costs this machine now: the camera library's first frame is such a block,
// and this cost moves with the host's load even when the machine itself is idle.
double freshFrameMemoryMs()
{
    // Four bytes per pixel: 2592 * 1944 * 4 = 20155392 bytes, about 20 MB.
    const size_t bytes = size_t(2592) * 1944 * 4;
    QElapsedTimer timer;
    timer.start();
    // Mapped directly, because an allocator might hand back memory the process has already
    // touched.
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return -1;
    // Linux supplies the pages of such a mapping when they are first written, so without this the
    // timer would cover little more than the mapping call.
    std::memset(block, 1, bytes);
    // Read before munmap, so giving the memory back is not included.
    const double ms = timer.nsecsElapsed() / 1e6;
    munmap(block, bytes);
    return ms;
}

// The time of a trace line ("hh:mm:ss.zzz t<thread> <call>"), in ms of the day.
std::optional<int> traceLineMs(const QString &line)
{
    // "12:00:01.250 t7 ..." gives 43201250. A line that does not start with such a time, like the
    // empty one after the last line break, gives nothing.
    const QTime time = QTime::fromString(line.section(QLatin1Char(' '), 0, 0), QStringLiteral("hh:mm:ss.zzz"));
    return time.isValid() ? std::optional<int>(time.msecsSinceStartOfDay()) : std::nullopt;
}

// The camera library's own share of the first frame, from its trace: from the camera opened
// (the video created) to the first frame's base64 text (grab, reduction to 800 x 600, JPEG and
// base64). The trace has whole milliseconds.
std::optional<double> libraryShareMs(const QString &tracePath)
{
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::optional<int> opened;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Everything from the third field on, so spaces between a call's arguments do not cut it
        // short.
        const QString call = line.section(QLatin1Char(' '), 2);
        // Only the first camera opened counts, and encodings traced before it are passed over. An
        // opening at 43201250 and an encoding at 43201600 give 350 ms. If a line's time cannot be
        // read, the search goes on to the next line of that kind.
        if (!opened && call.startsWith(QLatin1String("QuorlDevice_CreateVideo(")))
            opened = traceLineMs(line);
        else if (opened && call.startsWith(QLatin1String("QuorlImage_GetBase64("))) {
            const std::optional<int> encoded = traceLineMs(line);
            if (encoded)
                return *encoded - *opened;
        }
    }
    return std::nullopt;
}

void measureFirstFrame(int runs, const QString &rig)
{
    std::vector<double> loadAnswered;
    std::vector<double> firstFrame;
    std::vector<double> libraryShare;
    std::vector<double> serviceShare;
    std::vector<double> freshMemory;
    for (int i = 0; i < runs; ++i) {
        // Measured once per run, just before its service starts, so that the samples meet the same
        // changing load as the frames they are compared with.
        freshMemory.push_back(freshFrameMemoryMs());
        // A new folder for each run keeps the calls of earlier services out of the trace, where
        // libraryShareMs looks for the first opening. It is declared before the service and so
        // removed after it.
        QTemporaryDir traceFolder;
        const QString trace = traceFolder.filePath(QStringLiteral("trace.txt"));
        LoadedService service;
        if (!service.start(rig, 1, trace))
            continue;
        // Lets the work of starting up pass, so it does not fall into the timed page load.
        runEventLoop(warmUpMs);
        BenchPage &page = service.page();
        const qint64 sent = BenchPage::now();
        page.invoke(QStringLiteral("html_loaded"), {QStringLiteral("one")});
        if (!page.waitForResponse())
            continue;
        const qint64 answered = BenchPage::now();
        // Compared with the time of sending, not of the answer: a preview frame may arrive ahead
        // of the response, and is then found in the stream without waiting.
        const qint64 frame = page.waitForSignalAfter(previewSignals().first(), sent);
        const std::optional<double> library = libraryShareMs(trace);
        if (frame < 0 || !library)
            continue;
        // Added only once every part of the run is known, so these four lists describe the same
        // runs.
        loadAnswered.push_back((answered - sent) / 1e6);
        firstFrame.push_back((frame - sent) / 1e6);
        libraryShare.push_back(*library);
        // A first frame after 180.4 ms with 150 ms in the library leaves 30.4 ms. The trace has
        // the time of day and the page a monotonic clock, but both values are durations and can be
        // subtracted.
        serviceShare.push_back(firstFrame.back() - *library);
    }
    print(QStringLiteral("## First preview frame after the page load (%1 runs, a fresh service each; "
                         "min / median / max)\n\n"
                         "| from html_loaded sent to | ms |\n|---|---|\n"
                         "| its response | %2 |\n| the first preview frame | %3 |\n\n"
                         "Of the first frame: the camera library from the camera opened to the frame's "
                         "base64 text (its trace, whole ms) %4 ms; the service's own share, the rest "
                         "(the page load up to the camera opened, and the text to the page) %5 ms.\n\n"
                         "Fresh memory on this machine meanwhile: 20 MB (one 2592 x 1944 frame) "
                         "mapped and written in %6 ms.\n\n")
              .arg(runs)
              .arg(format(spread(loadAnswered), 1), format(spread(firstFrame), 1), format(spread(libraryShare), 1),
                   format(spread(serviceShare), 1), format(spread(freshMemory), 1)));
}

// ---- Live preview ----------------------------------------------------------------------------

struct PreviewRun
{
    double slowestFps = 0;
    CpuShares cpu;
};

// Measures one layout on a service of its own, so nothing carries over from the run before. On
// false the result is not filled in and the caller skips it.
bool previewRun(const QString &rig, int cameras, int pageCount, int seconds, PreviewRun &run)
{
    LoadedService service;
    if (!service.start(rig, pageCount) || !service.load(cameras))
        return false;
    // The cameras are already running here. Clearing the streams afterwards makes each rate start
    // at a frame from the measured time, not at one from the start-up.
    runEventLoop(warmUpMs);
    for (const auto &page : service.pages())
        page->resetStreams();
    const auto before = threadTimes(service.pid());
    // The event loop can run longer than asked when frames are being handled, so the CPU shares
    // are divided by the time that really passed.
    const qint64 start = BenchPage::now();
    runEventLoop(seconds * 1000);
    const double elapsed = (BenchPage::now() - start) / 1e9;
    run.cpu = cpuShares(service.pid(), before, threadTimes(service.pid()), elapsed);
    run.slowestFps = slowestStream(service, cameras);
    return true;
}

// onlyPages > 0: only 3 cameras with that many pages.
void measurePreviews(int runs, int seconds, const QTemporaryDir &rigs, int onlyPages)
{
    print(QStringLiteral("## Live preview (%1 runs of %2 s per layout; min / median / max over the runs)\n\n"
                         "Frames/s: the slowest stream of any page and camera, from its first frame to its last. "
                         "CPU: % of one core, per thread from schedstat.\n\n"
                         "| cameras | pages | slowest stream, frames/s | main thread, % | preview threads, % "
                         "| whole service, % |\n|---|---|---|---|---|---|\n")
              .arg(runs)
              .arg(seconds));
    // Pairs of cameras and pages. From the second on only the number of pages grows, so the rows
    // show what more pages cost with the same three cameras.
    const std::vector<std::pair<int, int>> layouts =
        onlyPages > 0 ? std::vector<std::pair<int, int>>{{3, onlyPages}}
                      : std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {3, 4}, {3, 16}, {3, 32}};
    for (const auto &[cameras, pages] : layouts) {
        const QString rig = writeRig(rigs, cameras);
        std::vector<double> fps;
        std::vector<double> mainThread;
        std::vector<double> previewThreads;
        std::vector<double> process;
        for (int i = 0; i < runs; ++i) {
            PreviewRun run;
            if (!previewRun(rig, cameras, pages, seconds, run))
                continue;
            fps.push_back(run.slowestFps);
            mainThread.push_back(run.cpu.mainThread);
            previewThreads.push_back(run.cpu.previewThreads);
            process.push_back(run.cpu.process);
        }
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                  .arg(cameras)
                  .arg(pages)
                  .arg(format(spread(fps), 2), format(spread(mainThread), 1), format(spread(previewThreads), 1),
                       format(spread(process), 1)));
    }
    print(QStringLiteral("\n"));
}

// ---- Soak ------------------------------------------------------------------------------------

void soak(int minutes, const QString &rig)
{
    constexpr int cameras = 3;
    constexpr int pageCount = 4;
    LoadedService service;
    if (!service.start(rig, pageCount) || !service.load(cameras)) {
        print(QStringLiteral("The service did not start.\n"));
        return;
    }
    print(QStringLiteral("## Soak: %1 cameras, %2 pages, %3 minutes\n\n"
                         "| minute | RSS, MB | slowest stream in the minute, frames/s |\n|---|---|---|\n")
              .arg(cameras)
              .arg(pageCount)
              .arg(minutes));
    // The index of a sample is its minute: entry 0 is taken right after the load, and a soak of n
    // minutes ends with n + 1 entries.
    std::vector<double> rss{residentMegabytes(service.pid())};
    print(QStringLiteral("| 0 | %1 | |\n").arg(rss.back(), 0, 'f', 1));
    for (int minute = 1; minute <= minutes; ++minute) {
        // Each minute gets a rate of its own; over the whole soak, a slow minute would vanish in
        // the average.
        for (const auto &page : service.pages())
            page->resetStreams();
        runEventLoop(soakSampleMs);
        rss.push_back(residentMegabytes(service.pid()));
        print(QStringLiteral("| %1 | %2 | %3 |\n")
                  .arg(minute)
                  .arg(rss.back(), 0, 'f', 1)
                  .arg(slowestStream(service, cameras), 0, 'f', 2));
    }
    // A single sample can catch frames waiting in a slow page's socket buffer for a moment, so
    // the growth is taken between the medians of five samples at either end.
    if (minutes >= soakSettledMinute + 2 * soakWindow) {
        // From 15 minutes on the two windows cannot overlap: at 15 they cover samples 5 to 9 and
        // 11 to 15. Shorter soaks print only the table.
        const auto windowMedian = [&rss](int first) {
            return median(std::vector<double>(rss.begin() + first, rss.begin() + first + soakWindow));
        };
        const double settled = windowMedian(soakSettledMinute);
        // The window ends at the last sample: after 60 minutes it starts at 56 and covers 56 to
        // 60.
        const double last = windowMedian(minutes + 1 - soakWindow);
        // %1 stands in the text twice, and the first arg() fills both places.
        print(QStringLiteral("\nRSS growth from minutes %1 to %2 to minutes %3 to %4 (medians): %5 MB; "
                             "largest sample after minute %1: %6 MB\n")
                  .arg(soakSettledMinute)
                  .arg(soakSettledMinute + soakWindow - 1)
                  .arg(minutes + 1 - soakWindow)
                  .arg(minutes)
                  .arg(last - settled, 0, 'f', 1)
                  .arg(*std::max_element(rss.begin() + soakSettledMinute, rss.end()), 0, 'f', 1));
    }
}

}  // namespace

// Either soaks or runs the chosen measurements one after another, never both, so no two services
// of different measurements compete for the processors.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption(
        {QStringLiteral("runs"), QStringLiteral("Runs per measurement."), QStringLiteral("n"), QStringLiteral("5")});
    options.addOption({QStringLiteral("seconds"), QStringLiteral("Measuring time per preview run."),
                       QStringLiteral("seconds"), QStringLiteral("10")});
    options.addOption({QStringLiteral("rounds"), QStringLiteral("Calls per side in a round-trip run."),
                       QStringLiteral("n"), QStringLiteral("2000")});
    options.addOption({QStringLiteral("only"), QStringLiteral("One measurement: round-trip, first-frame or preview."),
                       QStringLiteral("name")});
    options.addOption({QStringLiteral("pages"),
                       QStringLiteral("Preview: only the layout of 3 cameras with this many pages."),
                       QStringLiteral("n")});
    options.addOption({QStringLiteral("soak-minutes"),
                       QStringLiteral("Instead: 3 cameras and 4 pages for this long, RSS each minute."),
                       QStringLiteral("minutes")});
    options.process(application);
    // Text that is not a number converts to 0 and is raised to the lower bound: "--rounds abc"
    // runs 10 calls per side, and "--runs 500" is cut to 100.
    const int runs = qBound(1, options.value(QStringLiteral("runs")).toInt(), 100);
    const int seconds = qBound(1, options.value(QStringLiteral("seconds")).toInt(), 600);
    const int rounds = qBound(10, options.value(QStringLiteral("rounds")).toInt(), 100000);
    const QString only = options.value(QStringLiteral("only"));

    // Lives until main returns, so the camera files stay in place for every service started below.
    QTemporaryDir rigs;
    if (options.isSet(QStringLiteral("soak-minutes"))) {
        soak(qMax(1, options.value(QStringLiteral("soak-minutes")).toInt()), writeRig(rigs, 3));
        return 0;
    }
    // Without --only all three measurements run in this order; a name that matches none of them
    // runs nothing.
    if (only.isEmpty() || only == QLatin1String("round-trip"))
        measureRoundTrips(runs, rounds);
    if (only.isEmpty() || only == QLatin1String("first-frame"))
        measureFirstFrame(runs, writeRig(rigs, 1));
    // Without --pages the empty value converts to 0, which selects the full list of layouts; any
    // count from 1 to 64 replaces that list.
    if (only.isEmpty() || only == QLatin1String("preview"))
        measurePreviews(runs, seconds, rigs, qBound(0, options.value(QStringLiteral("pages")).toInt(), 64));
    return 0;
}
