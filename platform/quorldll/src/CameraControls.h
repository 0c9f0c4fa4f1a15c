#pragma once

#include "quorl/rig/Rig.h"

namespace quorl::dll {

// Camera control values live in the camera, across device handles: they start at the rig's value
// and keep what was set until the process ends.
int cameraControlValue(int camera, int property, const rig::CameraControl &range);
void setCameraControlValue(int camera, int property, int value);

}  // namespace quorl::dll
