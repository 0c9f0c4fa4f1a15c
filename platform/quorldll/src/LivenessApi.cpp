// The liveness check of one visible-light and one infrared image, as the rig scripts it.
#include "Handles.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// What a check answers when it could not look at a face at all.
constexpr int kNotLive = -1;

// "image#12 (camera 2)" while the image lives, so the trace tells which cameras were paired.
std::string describeImage(QuorlImage handle)
{
    std::string text = nameOf(handle);
    const auto image = std::static_pointer_cast<Image>(
        HandleTable::instance().peek(reinterpret_cast<uintptr_t>(handle), KindOf<Image>::name));
    if (image)
        text += " (camera " + std::to_string(image->camera) + ")";
    return text;
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_DetectFaceLive(QuorlImage visible, QuorlImage infrared, int threshold, int option)
{
    Call call("QuorlGlobal_DetectFaceLive",
              {describeImage(visible), describeImage(infrared), number(threshold), number(option)});
    const auto visibleImage = lookup<Image>(visible, call);
    const auto infraredImage = lookup<Image>(infrared, call);
    // A missing image must never read as a live face (0 and 1 both do).
    if (!visibleImage || !infraredImage)
        return call.answer(kNotLive);
    const auto rig = rig::currentRig();
    return call.answer(rig->liveness ? rig->liveness->result : kNotLive);
}
