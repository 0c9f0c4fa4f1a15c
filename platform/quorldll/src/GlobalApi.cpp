// Library life and the texts it hands out.
#include "Library.h"
#include "Liveness.h"
#include "MotionDetector.h"
#include "quorlDll.h"

#include "quorl/rig/HandleTable.h"
#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

using namespace quorl;
using rig::trace::Call;

QUORL_API int QUORL_CALL QuorlGlobal_InitDevs(int flags, void *user)
{
    Call call("QuorlGlobal_InitDevs", {rig::trace::number(flags), rig::trace::pointer(user)});
    if (rig::currentRig()->fails(call.function()))
        return call.answer(0);
    dll::setDevicesReady(true);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitDevs(void)
{
    Call call("QuorlGlobal_DeinitDevs", {});
    // Taken before the flag is cleared below, as it is the answer: 0 when the devices were not
    // initialised.
    const bool wasReady = dll::devicesReady();
    // Both detections are stopped even when the devices were not ready, and before the two tables
    // report, so the reports come after the stop calls.
    dll::Liveness::instance().stop();
    dll::MotionDetector::instance().stopAll();
    dll::setDevicesReady(false);
    rig::HandleTable::instance().reportAlive();
    rig::TextTable::instance().reportAlive();
    return call.answer(wasReady ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_DestroyString(char16_t *text)
{
    // The text is described while the table still knows it; after destroy() it would be too late.
    Call call("QuorlGlobal_DestroyString", {rig::TextTable::instance().describe(text)});
    return call.answer(rig::TextTable::instance().destroy(text, call.function()) ? 1 : 0);
}
