#pragma once

#include "quorlDll.h"

#include "quorl/rig/Worker.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorl::dll {

// Motion detection of the videos: each change of the rig's motion entry is one event, called back
// from the detector's own thread to every video with detection on whose camera sees it, after the
// entry's latency. Enabling a video again replaces its callback. An event already detected is
// still delivered when its video is released meanwhile, as a device's queued event would be; only
// disable() cancels it, and no callback of that video follows disable()'s return.
class MotionDetector
{
public:
    static MotionDetector &instance();

    void enable(QuorlVideo video, int camera, QuorlVideoCallback callback, void *user);
    // false when detection was not on for the video.
    bool disable(QuorlVideo video);
    // The video is gone: no new events for it; a detected one still comes.
    void forget(QuorlVideo video);
    // The library shuts down: every detection ends and no callback follows the return.
    void stopAll();

private:
    struct Registration
    {
        int camera;
        QuorlVideoCallback callback;
        void *user;
    };
    struct Event
    {
        QuorlVideo video;
        Registration registration;
        std::chrono::steady_clock::time_point due;
    };

    void watch(const rig::Worker::Token &token);
    void detect(std::unique_lock<std::mutex> &lock);
    void deliverDue(std::unique_lock<std::mutex> &lock);

    std::mutex m_mutex;
    std::condition_variable m_delivered;
    std::map<QuorlVideo, Registration> m_videos;
    std::vector<Event> m_pending;
    QByteArray m_seen;
    QuorlVideo m_delivering = nullptr;
    std::thread::id m_thread;
    rig::Worker m_watch;
};

}  // namespace quorl::dll
