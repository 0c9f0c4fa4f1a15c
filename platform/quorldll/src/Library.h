#pragma once

#include "quorl/rig/Trace.h"

// The library's own state between QuorlGlobal_InitDevs and QuorlGlobal_DeinitDevs.
namespace quorl::dll {

bool devicesReady();
void setDevicesReady(bool ready);
bool faceDetectReady();
void setFaceDetectReady(bool ready);

// Writes "ERROR not initialised" for a call made before QuorlGlobal_InitDevs.
bool requireDevices(const rig::trace::Call &call);

}  // namespace quorl::dll
