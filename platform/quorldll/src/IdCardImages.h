#pragma once

#include "quorl/rig/Rig.h"

#include <QImage>

namespace quorl::dll {

// The images of a read ID card by kind: 1 the face photo, 2 the front side, 3 the back side,
// 4 front above back, 5 back above front, 6 front beside back, 7 back beside front. A null image
// for any other kind.
QImage renderIdCardImage(const rig::RigIdCard &card, int kind);

}  // namespace quorl::dll
