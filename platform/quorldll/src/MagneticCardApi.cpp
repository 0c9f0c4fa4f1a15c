// The magnetic stripe reader: a swipe on the rig fires one callback, then the number is fetched.
#include "MagneticReader.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;

namespace {

// The failure is looked up under the name of the calling function, so the rig can fail each entry
// point separately.
bool failing(const Call &call)
{
    return rig::currentRig()->fails(call.function());
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitMagneticCard(void)
{
    Call call("QuorlGlobal_InitMagneticCard", {});
    if (failing(call))
        return call.answer(0);
    MagneticReader::instance().open();
    return call.answer(1);
}

// Closing also stops a running watch. The answer is 1 if the reader was open, so a second call in
// a row gives 0.
QUORL_API int QUORL_CALL QuorlGlobal_DeinitMagneticCard(void)
{
    Call call("QuorlGlobal_DeinitMagneticCard", {});
    return call.answer(MagneticReader::instance().close() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_MagneticCardReaderStart(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_MagneticCardReaderStart",
              {rig::trace::callback(callback != nullptr) + ", " + rig::trace::pointer(user)});
    // A null callback must be turned away here, because the watch thread calls it unchecked. A
    // closed or already started reader gives 0 further down.
    if (!callback || failing(call))
        return call.answer(0);
    return call.answer(MagneticReader::instance().start(callback, user) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_MagneticCardReaderStop(void)
{
    Call call("QuorlGlobal_MagneticCardReaderStop", {});
    return call.answer(MagneticReader::instance().stop() ? 1 : 0);
}

QUORL_API const char16_t *QUORL_CALL QuorlGlobal_MagneticCardGetNumber(void)
{
    Call call("QuorlGlobal_MagneticCardGetNumber", {});
    // Stopping or closing does not clear the number, so it can still be fetched afterwards. It is
    // empty before the first swipe, and a newer swipe replaces it even if the older one was never
    // fetched.
    const QString number = MagneticReader::instance().lastNumber();
    const char16_t *kept = rig::TextTable::instance().keep(number);
    // The trace gets the masked form, never the plain card number.
    call.result(rig::TextTable::instance().describe(kept) + ' ' + rig::trace::masked(number));
    return kept;
}
