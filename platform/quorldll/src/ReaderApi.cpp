// The simulated readers' life: HID buttons. Their start calls register the caller; stopping and
// releasing really stop and release. The ID-card, magnetic-card, fingerprint and OCR calls have
// files of their own.
#include "HidButtons.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

using namespace quorl;
using rig::trace::Call;

namespace {

bool failing(const Call &call)
{
    return rig::currentRig()->fails(call.function());
}

std::string registration(bool callback, const void *user)
{
    return rig::trace::callback(callback) + ", " + rig::trace::pointer(user);
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitHidDev(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_InitHidDev", {registration(callback != nullptr, user)});
    if (!callback || failing(call))
        return call.answer(0);
    dll::HidButtons::instance().init(callback, user);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitHidDev(void)
{
    Call call("QuorlGlobal_DeinitHidDev", {});
    return call.answer(dll::HidButtons::instance().deinit() ? 1 : 0);
}
