// Views and rectangles. A view records what it is told in the trace; nothing is drawn.
#include "Handles.h"
#include "Library.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <cstdio>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// The width of 8 counts the 0x prefix, so 0xff gives "0x0000ff"; printf puts no prefix on a zero,
// which comes out as "00000000".
std::string colorText(unsigned int color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%#08x", color);
    return text;
}

}  // namespace

QUORL_API QuorlView QUORL_CALL QuorlGlobal_CreateView(QuorlWindow window, int style, int reserved)
{
    Call call("QuorlGlobal_CreateView", {number(static_cast<long long>(window)), number(style), number(reserved)});
    // The rig is asked for a failure only once requireDevices has passed; either refusal answers a
    // null handle and no View is made.
    if (!requireDevices(call) || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlView>(call, nullptr);
    return answerHandle(call, give(std::make_shared<View>(), call.function()));
}

QUORL_API int QUORL_CALL QuorlView_Release(QuorlView view)
{
    Call call("QuorlView_Release", {nameOf(view)});
    return call.answer(takeBack<View>(view, call) ? 1 : 0);
}

// Text and colour go into the trace line only; the answer depends on the view handle alone.
QUORL_API int QUORL_CALL QuorlView_SetText(QuorlView view, const char16_t *text, unsigned int color)
{
    Call call("QuorlView_SetText", {nameOf(view), rig::trace::quoted(text), colorText(color)});
    return call.answer(lookup<View>(view, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlView_SelectVideo(QuorlView view, QuorlVideo video, int flags, void *context)
{
    Call call("QuorlView_SelectVideo", {nameOf(view), nameOf(video), number(flags), rig::trace::pointer(context)});
    // The video is looked up ahead of the test below, so its handle is checked even when the view
    // is bad. The order of the || terms matters: shown must be known to be non-null before its
    // camera index is read for the failure switch.
    const auto shown = lookup<Video>(video, call);
    if (!lookup<View>(view, call) || !shown || rig::currentRig()->fails(call.function(), shown->camera))
        return call.answer(0);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlView_SetState(QuorlView view, int state)
{
    Call call("QuorlView_SetState", {nameOf(view), number(state)});
    const bool known = state == QUORL_VIEW_STATE_VIDEO || state == QUORL_VIEW_STATE_SELECT;
    // The lookup stands first so that the view handle is checked even for an unknown state.
    return call.answer(lookup<View>(view, call) && known ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlView_SetSelectedRect(QuorlView view, QuorlRect rect)
{
    Call call("QuorlView_SetSelectedRect", {nameOf(view), describeRect(rect)});
    // The rectangle is looked up only for a live view, so with two bad handles only the view's is
    // checked.
    const bool viewAlive = lookup<View>(view, call) != nullptr;
    return call.answer(viewAlive && lookup<Rect>(rect, call) ? 1 : 0);
}

QUORL_API QuorlRect QUORL_CALL QuorlGlobal_CreateRect(int left, int top, int width, int height)
{
    Call call("QuorlGlobal_CreateRect", {number(left), number(top), number(width), number(height)});
    // Tested before the QRect is built, so a rectangle that does not fit never gets a handle.
    if (!Rect::fits(left, top, width, height))
        return answerHandle<QuorlRect>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Rect>(QRect(left, top, width, height)), call.function()));
}

QUORL_API int QUORL_CALL QuorlRect_Release(QuorlRect rect)
{
    Call call("QuorlRect_Release", {nameOf(rect)});
    return call.answer(takeBack<Rect>(rect, call) ? 1 : 0);
}
