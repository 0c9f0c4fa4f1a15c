/*
 * Watches the rig for card swipes on a worker thread, stores the number of a new one and then
 * fires the callback. The mutex guards the open flag, the last reported identity and the number,
 * which API calls share with the watch. It is released around both the callback and the stopping
 * of the worker, since either may need the other side to take it.
 */
#include "MagneticReader.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <string>
#include <utility>

namespace quorl::dll {

namespace {

constexpr int kEventSwiped = 1;

}  // namespace

MagneticReader &MagneticReader::instance()
{
    static MagneticReader *reader = new MagneticReader;  // its thread may run until exit
    return *reader;
}

void MagneticReader::open()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
}

bool MagneticReader::close()
{
    // Stopping comes first and without the lock, so the watch can finish a swipe it is storing.
    stop();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_open, false);
}

bool MagneticReader::start(QuorlEventCallback callback, void *user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The check and the start share one lock, so two simultaneous calls cannot both start the
    // watch.
    if (!m_open || m_watch.running())
        return false;
    m_watch.start([this, callback, user](const rig::Worker::Token &token) { watch(token, callback, user); });
    return true;
}

bool MagneticReader::stop()
{
    // Not under m_mutex: the watch may be storing a swipe.
    return m_watch.stop();
}

QString MagneticReader::lastNumber() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_number;
}

void MagneticReader::watch(const rig::Worker::Token &token, QuorlEventCallback callback, void *user)
{
    do {
        const auto rig = rig::currentRig();
        // In a do-while loop, continue jumps to the condition, so this path still sleeps 50 ms and
        // notices a stop.
        if (!rig->swipe)
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (rig->swipe->identity == m_reported)
                continue;
            // Both fields are set before the callback, and the lock ends with this block, so the
            // callback can call lastNumber() and get this swipe.
            m_reported = rig->swipe->identity;
            m_number = rig->swipe->number;
        }
        rig::trace::write("callback magneticCard(" + std::to_string(kEventSwiped) + ", " + rig::trace::pointer(user)
                          + ")");
        callback(kEventSwiped, user);
    } while (token.sleepFor(std::chrono::milliseconds(50)));
}

}  // namespace quorl::dll
