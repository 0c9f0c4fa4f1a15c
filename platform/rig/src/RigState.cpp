/*
 * Answers lookups on a rig: a camera by index, or whether a function should fail.
 */
#include "quorl/rig/Rig.h"

namespace quorl::rig {

const RigCamera *RigState::camera(int index) const
{
    if (index < 0 || index >= static_cast<int>(cameras.size()))
        return nullptr;
    return &cameras[static_cast<size_t>(index)];
}

bool RigState::fails(const char *function, int camera) const
{
    const auto it = failures.constFind(QString::fromLatin1(function));
    if (it == failures.constEnd())
        return false;
    // A negative camera matches only a switch that always fails.
    return it->always || (camera >= 0 && it->cameras.contains(camera));
}

}  // namespace quorl::rig
