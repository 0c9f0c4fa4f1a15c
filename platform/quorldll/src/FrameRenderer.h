#pragma once

#include "quorl/rig/Rig.h"

#include <QImage>

namespace quorl::dll {

// A test frame of one camera: its colour, the frame counter as a band of bits, a moving mark, and
// the face and the barcodes when the rig gives them (layout in platform/README.md).
QImage renderFrame(const rig::RigCamera &camera, QSize size, quint32 counter);

}  // namespace quorl::dll
