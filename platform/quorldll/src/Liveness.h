#pragma once

#include "quorlDll.h"

#include "quorl/rig/Worker.h"

namespace quorl::dll {

// The liveness detection: its thread reports the rig's liveness result once per start and again
// whenever the rig's entry changes.
class Liveness
{
public:
    static Liveness &instance();

    void start(QuorlEventCallback callback, void *user);
    // false when no detection ran.
    bool stop();

private:
    rig::Worker m_worker;
};

}  // namespace quorl::dll
