/*
 * Keeps two independent readiness flags, atomic so that threads can read and set them without a
 * lock, and a guard that logs and refuses a call while the devices are not ready.
 */
#include "Library.h"

#include <atomic>

namespace quorl::dll {

namespace {

std::atomic<bool> g_devicesReady{false};
std::atomic<bool> g_faceDetectReady{false};

}  // namespace

bool devicesReady()
{
    return g_devicesReady;
}

void setDevicesReady(bool ready)
{
    g_devicesReady = ready;
}

bool faceDetectReady()
{
    return g_faceDetectReady;
}

void setFaceDetectReady(bool ready)
{
    g_faceDetectReady = ready;
}

bool requireDevices(const rig::trace::Call &call)
{
    if (g_devicesReady)
        return true;
    rig::trace::error("not initialised", call.function());
    return false;
}

}  // namespace quorl::dll
