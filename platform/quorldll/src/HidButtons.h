#pragma once

#include "quorlDll.h"

#include "quorl/rig/Worker.h"

#include <QByteArray>

#include <mutex>

namespace quorl::dll {

// The camera device's buttons: while initialised, each change of the rig's presses entry presses
// its keys in order, called back from the buttons' own thread. Initialising again replaces the
// callback; no callback follows deinit()'s return.
class HidButtons
{
public:
    static HidButtons &instance();

    void init(QuorlEventCallback callback, void *user);
    // false when the buttons were not initialised.
    bool deinit();

private:
    void watch(const rig::Worker::Token &token);

    std::mutex m_mutex;
    QuorlEventCallback m_callback = nullptr;
    void *m_user = nullptr;
    QByteArray m_seen;
    rig::Worker m_watch;
};

}  // namespace quorl::dll
