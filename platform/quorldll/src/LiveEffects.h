#pragma once

#include <QImage>

namespace quorl::dll {

// The effects a video applies to its frames, in this order: rotation, gray, adaptive threshold,
// reverse. Deskew is recorded only.
struct LiveEffects
{
    int quarterTurns = 0;  // clockwise, 0..3
    bool gray = false;
    int thresholdBlock = 0;  // 0: off
    bool reverse = false;
    bool deskew = false;
};

QImage applyEffects(QImage frame, const LiveEffects &effects);

}  // namespace quorl::dll
