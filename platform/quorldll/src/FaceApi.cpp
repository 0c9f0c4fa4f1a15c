// Face detection and the liveness check, as the rig scripts them.
#include "Handles.h"
#include "Library.h"
#include "Liveness.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;

// Only sets the flag that QuorlGlobal_GetFaceRect and QuorlGlobal_DiscernFaceDetect test. When the
// devices are not ready or the rig scripts a failure, it answers 0 and leaves the flag as it was.
QUORL_API int QUORL_CALL QuorlGlobal_InitFaceDetect(void)
{
    Call call("QuorlGlobal_InitFaceDetect", {});
    if (!requireDevices(call) || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    setFaceDetectReady(true);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitFaceDetect(void)
{
    Call call("QuorlGlobal_DeinitFaceDetect", {});
    // Read before the flag is cleared, so the answer tells whether there was anything to undo: a
    // second call in a row answers 0.
    const bool wasReady = faceDetectReady();
    setFaceDetectReady(false);
    return call.answer(wasReady ? 1 : 0);
}

QUORL_API QuorlRect QUORL_CALL QuorlGlobal_GetFaceRect(QuorlImage handle)
{
    Call call("QuorlGlobal_GetFaceRect", {nameOf(handle)});
    const auto image = lookup<Image>(handle, call);
    if (!image)
        return answerHandle<QuorlRect>(call, nullptr);
    if (!faceDetectReady()) {
        rig::trace::error("face detection not initialised", call.function());
        return answerHandle<QuorlRect>(call, nullptr);
    }
    const auto rig = rig::currentRig();
    // The face comes from the rig's entry for the camera the image was taken with; the pixels are
    // not searched. A camera without a face answers null.
    const rig::RigCamera *camera = rig->camera(image->camera);
    if (!camera || !camera->face)
        return answerHandle<QuorlRect>(call, nullptr);
    const QSize size = image->copy().size();
    const QRectF &face = *camera->face;
    // The rig gives the face as fractions of the frame, so the rectangle follows the image's
    // present size: x 0.25 is left 200 in an image 800 wide, and 100 once it is resized to 400.
    // The rounding is the same as in renderFrame, which paints the face.
    const QRect area(qRound(face.x() * size.width()), qRound(face.y() * size.height()),
                     qRound(face.width() * size.width()), qRound(face.height() * size.height()));
    const QuorlRect rect = give(std::make_shared<Rect>(area), call.function());
    // describeRect finds the rectangle through its handle, so give() has to come first.
    call.result(describeRect(rect));
    return rect;
}

QUORL_API int QUORL_CALL QuorlGlobal_StartDetectFaceLive(QuorlVideo video, QuorlView view, QuorlVideo irVideo,
                                                         QuorlView irView, QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_StartDetectFaceLive", {nameOf(video), nameOf(view), nameOf(irVideo), nameOf(irView),
                                                  rig::trace::callback(callback), rig::trace::pointer(user)});
    const auto visible = lookup<Video>(video, call);
    const auto infrared = lookup<Video>(irVideo, call);
    // The second view is looked up only when the first is alive, while both videos are looked up
    // in any case.
    const bool viewsAlive = lookup<View>(view, call) && lookup<View>(irView, call);
    if (!visible || !infrared || !viewsAlive || !callback)
        return call.answer(0);
    const auto rig = rig::currentRig();
    // A failure scripted for either of the two cameras refuses the whole call.
    if (rig->fails(call.function(), visible->camera) || rig->fails(call.function(), infrared->camera))
        return call.answer(0);
    Liveness::instance().start(callback, user);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopDetectFaceLive(void)
{
    Call call("QuorlGlobal_StopDetectFaceLive", {});
    return call.answer(Liveness::instance().stop() ? 1 : 0);
}
