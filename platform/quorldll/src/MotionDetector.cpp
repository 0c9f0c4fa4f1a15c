/*
 * Turns changes of the rig's motion entry into delayed callbacks. A single worker, started by the
 * first enable, polls in rounds: it queues an event for each matching video, then delivers those
 * whose time has come. One mutex guards registrations, queue and delivery state, and it is dropped
 * during callbacks so that they can call back into the detector. Cancelling empties the queue and
 * then waits on the condition variable for a callback in progress.
 */
#include "MotionDetector.h"

#include "Handles.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <algorithm>

namespace quorl::dll {

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(20);

QByteArray motionIdentity()
{
    const auto rig = rig::currentRig();
    return rig->motion ? rig->motion->identity : QByteArray();
}

}  // namespace

MotionDetector &MotionDetector::instance()
{
    static MotionDetector *detector = new MotionDetector;  // its thread may run until exit
    return *detector;
}

void MotionDetector::enable(QuorlVideo video, int camera, QuorlVideoCallback callback, void *user)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_videos[video] = Registration{camera, callback, user};
    // A running watch keeps m_seen current even with no videos registered, so it needs no reset
    // here.
    if (m_watch.running())
        return;
    // Motion that happened before anyone watched is no event.
    m_seen = motionIdentity();
    m_watch.start([this](const rig::Worker::Token &token) { watch(token); });
}

bool MotionDetector::disable(QuorlVideo video)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool wasOn = m_videos.erase(video) > 0;
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [video](const Event &event) { return event.video == video; }),
                    m_pending.end());
    // A callback that disables its own video only asks; any other caller waits for the delivery.
    if (std::this_thread::get_id() != m_thread)
        m_delivered.wait(lock, [this, video] { return m_delivering != video; });
    return wasOn;
}

void MotionDetector::forget(QuorlVideo video)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Queued events stay, and they can still be delivered because each holds its own copy of the
    // registration.
    m_videos.erase(video);
}

void MotionDetector::stopAll()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_videos.clear();
    m_pending.clear();
    // Waits for a delivery to any video, not just one. The worker itself keeps polling, with
    // nothing registered.
    if (std::this_thread::get_id() != m_thread)
        m_delivered.wait(lock, [this] { return m_delivering == nullptr; });
}

void MotionDetector::watch(const rig::Worker::Token &token)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the first delivery, so a callback that calls disable() or stopAll() is
        // recognised as running on this thread.
        m_thread = std::this_thread::get_id();
    }
    do {
        std::unique_lock<std::mutex> lock(m_mutex);
        detect(lock);
        deliverDue(lock);
    } while (token.sleepFor(kPollPeriod));
}

void MotionDetector::detect(std::unique_lock<std::mutex> &lock)
{
    // The rig is fetched without the lock, so other callers are not held up; m_videos is read only
    // after locking again.
    lock.unlock();
    const auto rig = rig::currentRig();
    lock.lock();
    if (!rig->motion || rig->motion->identity == m_seen)
        return;
    m_seen = rig->motion->identity;
    // All events of one change share a due time. With a latency of 300 ms they go out in the first
    // polling round after that, so up to about 20 ms later or more if a callback is slow.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(rig->motion->latencyMs);
    for (const auto &[video, registration] : m_videos) {
        // A negative camera in the entry matches every registered video.
        if (rig->motion->camera < 0 || rig->motion->camera == registration.camera) {
            m_pending.push_back(Event{video, registration, due});
            rig::trace::write("motion detected(" + nameOf(video) + ")");
        }
    }
}

void MotionDetector::deliverDue(std::unique_lock<std::mutex> &lock)
{
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // The search restarts after each delivery, because the queue may have changed while the
        // lock was dropped. An event with a shorter latency can overtake an older one.
        const auto event = std::find_if(m_pending.begin(), m_pending.end(),
                                        [now](const Event &pending) { return pending.due <= now; });
        if (event == m_pending.end())
            return;
        const Event due = *event;
        m_pending.erase(event);
        // Set before unlocking: a disable() that comes in now finds the event gone from the queue
        // and must see that its callback is under way.
        m_delivering = due.video;
        lock.unlock();
        rig::trace::write("callback motion(" + nameOf(due.video) + ", 0, " + rig::trace::pointer(due.registration.user)
                          + ")");
        due.registration.callback(due.video, 0, due.registration.user);
        lock.lock();
        m_delivering = nullptr;
        m_delivered.notify_all();
    }
}

}  // namespace quorl::dll
