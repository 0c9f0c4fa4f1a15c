#include "peninput.h"

#include "PEN_PAD.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace {

const int penDownCode = 3024;
const int penDownPressure = 30;
// A pad that has nothing to tell is asked again after this pause, so the thread keeps no core busy.
const std::chrono::milliseconds idlePause(5);

// One pen-down flag for the whole program: a window deleted during a stroke leaves the pen
// counted as down, and the next window reacts only once the pen was lifted.
std::atomic<bool> penIsDown{false};

}  // namespace

// What the polling thread uses. Shared with the thread, so that a thread left behind in a pad
// call that never came back still finds it alive.
struct PenInput::Poller
{
    PenPadGetDeviceInfo getDeviceInfo = nullptr;
    PenPadOpenDevice openDevice = nullptr;
    PenPadCloseDevice closeDevice = nullptr;
    PenPadGetPackets getPackets = nullptr;
    void *library = nullptr;
    PenRanges ranges;
    QSize screen;

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    PenDown penDown;  // cleared under the mutex when the window ends
    std::thread thread;
    std::future<void> finished;

    void run(std::promise<void> done)
    {
        while (!stopRequested()) {
            int packet[PEN_PAD_PACKET_INTS] = {};
            if (getPackets(packet) <= 0) {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait_for(lock, idlePause, [this] { return stop; });
                continue;
            }
            if (packet[3] < penDownPressure) {
                penIsDown = false;
                continue;
            }
            if (penIsDown.exchange(true))
                continue;
            const QPoint point = penPoint(packet[1], packet[2], ranges, screen);
            const std::lock_guard<std::mutex> lock(mutex);
            if (penDown)
                penDown(point.x(), point.y());
        }
        done.set_value();
    }

    bool stopRequested()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
};

PenInput::PenInput(const QString &libraryPath, const QSize &screen, PenDown penDown)
{
    if (!QFile::exists(libraryPath))
        return;
    void *library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    auto poller = std::make_shared<Poller>();
    poller->getDeviceInfo = reinterpret_cast<PenPadGetDeviceInfo>(dlsym(library, "getDeviceInfo"));
    poller->openDevice = reinterpret_cast<PenPadOpenDevice>(dlsym(library, "openDevice"));
    poller->closeDevice = reinterpret_cast<PenPadCloseDevice>(dlsym(library, "closeDevice"));
    poller->getPackets = reinterpret_cast<PenPadGetPackets>(dlsym(library, "getPackets"));
    if (!poller->getDeviceInfo || !poller->openDevice || !poller->closeDevice || !poller->getPackets) {
        // A library we cannot use is not kept loaded.
        dlclose(library);
        return;
    }
    poller->library = library;

    int device = 0;
    poller->getDeviceInfo(PEN_PAD_INFO_DEVICE, &device);
    poller->openDevice();
    int xRange[2] = {};
    int yRange[2] = {};
    const int xResult = poller->getDeviceInfo(PEN_PAD_INFO_X_RANGE, xRange);
    const int yResult = poller->getDeviceInfo(PEN_PAD_INFO_Y_RANGE, yRange);
    poller->ranges = penRanges(xResult, xRange[1], yResult, yRange[1]);
    poller->screen = screen;
    poller->penDown = std::move(penDown);

    std::promise<void> done;
    poller->finished = done.get_future();
    Poller *raw = poller.get();
    poller->thread = std::thread([raw, keep = poller, done = std::move(done)]() mutable { raw->run(std::move(done)); });
    m_poller = std::move(poller);
}

PenInput::~PenInput()
{
    if (!m_poller)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_poller->mutex);
        m_poller->stop = true;
        m_poller->penDown = nullptr;
    }
    m_poller->wake.notify_all();
    if (m_poller->finished.wait_for(std::chrono::milliseconds(stopTimeoutMs)) != std::future_status::ready) {
        // The pad never came back: leave the thread and the library to it rather than hang the window.
        qInfo() << "pen pad: polling thread still in the pad after" << stopTimeoutMs << "ms; left running";
        m_poller->thread.detach();
        return;
    }
    m_poller->thread.join();
    m_poller->closeDevice();
    dlclose(m_poller->library);
    m_poller->library = nullptr;
}

bool PenInput::running() const
{
    return m_poller != nullptr;
}

QString PenInput::programFolderLibrary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libPEN_PAD.so");
}
