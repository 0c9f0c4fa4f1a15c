// The simulated readers' life: fingerprint, HID buttons. Their start calls register the caller;
// stopping and releasing really stop and release. The ID-card, magnetic-card and OCR calls have
// files of their own.
#include "HidButtons.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <mutex>
#include <utility>

using namespace quorl;
using rig::trace::Call;
using rig::trace::number;

namespace {

struct ReaderStates {
    std::mutex mutex;
    bool biokeyOpen = false;
    bool featureCapture = false;
    bool templateCapture = false;
};

ReaderStates &readers()
{
    static ReaderStates *states = new ReaderStates;
    return *states;
}

bool failing(const Call &call)
{
    return rig::currentRig()->fails(call.function());
}

// Sets a flag; answers whether it was set before.
bool exchange(bool &flag, bool value)
{
    const std::lock_guard<std::mutex> lock(readers().mutex);
    return std::exchange(flag, value);
}

// Opens a reader unless the rig fails the call.
int openReader(Call &call, bool &open)
{
    if (failing(call))
        return call.answer(0);
    exchange(open, true);
    return call.answer(1);
}

std::string registration(bool callback, const void *user)
{
    return rig::trace::callback(callback) + ", " + rig::trace::pointer(user);
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitBiokey(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_InitBiokey", {registration(callback != nullptr, user)});
    return openReader(call, readers().biokeyOpen);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitBiokey(void)
{
    Call call("QuorlGlobal_DeinitBiokey", {});
    exchange(readers().featureCapture, false);
    exchange(readers().templateCapture, false);
    return call.answer(exchange(readers().biokeyOpen, false) ? 1 : 0);
}

namespace {

int startCapture(Call &call, QuorlEventCallback callback, bool ReaderStates::*capture)
{
    if (!callback || failing(call))
        return call.answer(0);
    bool started = false;
    {
        const std::lock_guard<std::mutex> lock(readers().mutex);
        started = readers().biokeyOpen;
        readers().*capture = readers().*capture || started;
    }
    return call.answer(started ? 1 : 0);
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyFeature(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_GetBiokeyFeature", {registration(callback != nullptr, user)});
    return startCapture(call, callback, &ReaderStates::featureCapture);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyFeature(void)
{
    Call call("QuorlGlobal_StopGetBiokeyFeature", {});
    return call.answer(exchange(readers().featureCapture, false) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyTemplate(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_GetBiokeyTemplate", {registration(callback != nullptr, user)});
    return startCapture(call, callback, &ReaderStates::templateCapture);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyTemplate(void)
{
    Call call("QuorlGlobal_StopGetBiokeyTemplate", {});
    return call.answer(exchange(readers().templateCapture, false) ? 1 : 0);
}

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
