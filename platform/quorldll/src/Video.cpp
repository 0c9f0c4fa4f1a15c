/*
 * Renders a video's frame on demand from the rig's camera description, the time since opening and
 * the live effects, and reports the frame size after rotation.
 */
#include "FrameRenderer.h"
#include "Objects.h"

namespace quorl::dll {

QImage Video::grab() const
{
    const auto rig = rig::currentRig();
    const rig::RigCamera *described = rig->camera(camera);
    if (!described)
        return {};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    // Counts from 1 and wraps within 16 bits: at 25 fps, 2 seconds after opening gives 51.
    const auto counter = static_cast<quint32>(static_cast<quint64>(seconds * fps) + 1) & 0xffffu;
    return overlays.drawInto(applyEffects(renderFrame(*described, size, counter), currentEffects()));
}

QSize Video::frameSize() const
{
    return currentEffects().quarterTurns % 2 ? size.transposed() : size;
}

LiveEffects Video::currentEffects() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return effects;
}

}  // namespace quorl::dll
