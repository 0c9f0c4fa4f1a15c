/*
 * Polls the rig for a new presses entry and calls the client back once for each key in it. init()
 * stores the callback and starts the watch thread, which compares the entry's identity with the
 * last one seen; deinit() stops the thread and then clears the callback. The mutex guards the
 * callback, its user pointer and the last identity, and it is released before the callback runs,
 * so a callback may call init() itself.
 */
#include "HidButtons.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <chrono>
#include <string>

namespace quorl::dll {

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(20);

}  // namespace

HidButtons &HidButtons::instance()
{
    static HidButtons *buttons = new HidButtons;  // its thread may run until exit
    return *buttons;
}

void HidButtons::init(QuorlEventCallback callback, void *user)
{
    const auto rig = rig::currentRig();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
    m_user = user;
    // A running watch keeps its last seen identity, so only the callback and user pointer change.
    if (m_watch.running())
        return;
    // Presses from before the buttons were ready are lost, as on the device.
    m_seen = rig->hidPresses ? rig->hidPresses->identity : QByteArray();
    m_watch.start([this](const rig::Worker::Token &token) { watch(token); });
}

bool HidButtons::deinit()
{
    // Not under m_mutex: the watch takes it to read the callback.
    const bool ran = m_watch.stop();
    // Cleared only after the stop, because the watch calls its copy of the callback without a null
    // test.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = nullptr;
    m_user = nullptr;
    return ran;
}

void HidButtons::watch(const rig::Worker::Token &token)
{
    do {
        const auto rig = rig::currentRig();
        // In a do-while loop, continue goes to the condition, so this path still sleeps one period
        // and notices a stop.
        if (!rig->hidPresses)
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (rig->hidPresses->identity == m_seen)
                continue;
            // Marked as seen before its keys go out, so an entry is never delivered twice; a stop
            // halfway drops the remaining keys.
            m_seen = rig->hidPresses->identity;
        }
        for (const int key : rig->hidPresses->keys) {
            QuorlEventCallback callback = nullptr;
            void *user = nullptr;
            {
                // Read anew for each key, so a callback replaced during a long entry takes effect
                // from the next key.
                const std::lock_guard<std::mutex> lock(m_mutex);
                callback = m_callback;
                user = m_user;
            }
            if (token.stopping())
                return;
            rig::trace::write("callback hidButton(" + std::to_string(key) + ", " + rig::trace::pointer(user) + ")");
            callback(key, user);
        }
    } while (token.sleepFor(kPollPeriod));
}

}  // namespace quorl::dll
