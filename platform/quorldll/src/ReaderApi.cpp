// The simulated readers' life: OCR, HID buttons. Their start calls register the
// caller; stopping and releasing really stop and release. The ID-card, magnetic-card and fingerprint
// calls have files of their own.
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
    bool ocrOpen = false;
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

QUORL_API int QUORL_CALL QuorlGlobal_InitOcr(void)
{
    Call call("QuorlGlobal_InitOcr", {});
    return openReader(call, readers().ocrOpen);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitOcr(void)
{
    Call call("QuorlGlobal_DeinitOcr", {});
    return call.answer(exchange(readers().ocrOpen, false) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopOcrDiscern(void)
{
    Call call("QuorlGlobal_StopOcrDiscern", {});
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(readers().mutex);
        open = readers().ocrOpen;
    }
    return call.answer(open ? 1 : 0);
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
