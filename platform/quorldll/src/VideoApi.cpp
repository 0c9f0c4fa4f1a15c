// Live video: opening, frames, live effects, motion detection.
#include "Handles.h"
#include "Library.h"
#include "MotionDetector.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <algorithm>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// Reports arrival once, about one frame period after opening, on the video's worker thread and not
// on the caller's.
void announceArrival(Video &video, QuorlVideo handle, QuorlVideoCallback arrival, void *user)
{
    // The added millisecond makes up for the truncation: 30 fps gives 33.3, cut to 33, then 34 ms,
    // so a whole frame period has passed.
    const auto period = std::chrono::milliseconds(static_cast<int>(1000.0 / video.fps) + 1);
    // Everything is captured by value, since the worker runs on after this function has returned.
    // The video itself is not captured, only its handle.
    video.arrival.start([handle, arrival, user, period](const rig::Worker::Token &token) {
        // A stop during the wait, as on release, ends the worker without calling back.
        if (!token.sleepFor(period))
            return;
        // Written before the call, so the trace shows it ahead of whatever the callback does.
        rig::trace::write("callback videoArrival(" + nameOf(handle) + ", 1, " + rig::trace::pointer(user) + ")");
        arrival(handle, 1, user);
    });
}

// Switches one effect of a video on or off; switching on may be failed by the rig.
template <class Change>
int changeEffect(Call &call, QuorlVideo handle, bool switchingOn, Change change)
{
    const auto video = lookup<Video>(handle, call);
    // The rig is asked only when switching on, so an effect can be switched off even under a rig
    // that fails such calls.
    if (!video || (switchingOn && rig::currentRig()->fails(call.function(), video->camera)))
        return call.answer(0);
    video->changeEffects(change);
    return call.answer(1);
}

}  // namespace

QUORL_API QuorlVideo QUORL_CALL QuorlDevice_CreateVideo(QuorlDevice device, int resolutionIndex, int subtype,
                                                        QuorlVideoCallback arrival, void *arrivalUser, int option1,
                                                        void *context, int option2, int option3)
{
    Call call("QuorlDevice_CreateVideo",
              {nameOf(device), number(resolutionIndex), number(subtype), rig::trace::callback(arrival),
               rig::trace::pointer(arrivalUser), number(option1), rig::trace::pointer(context), number(option2),
               number(option3)});
    // Held in a local because the camera pointer below leads into it, and so that all checks see
    // the same rig.
    const auto rig = rig::currentRig();
    const auto open = lookup<Device>(device, call);
    // An unknown device leaves the camera null, so the condition below stops before it reads
    // open->camera.
    const rig::RigCamera *camera = open ? rig->camera(open->camera) : nullptr;
    // Subtypes are bits of a mask: a camera with mask 3 accepts 1 or 2 but not 4, and a subtype of
    // 0 matches no camera.
    if (!camera || !(camera->subtypes & subtype) || rig->fails(call.function(), open->camera))
        return answerHandle<QuorlVideo>(call, nullptr);
    // The index counts within the sizes of this subtype, so the same index can mean another size
    // under another subtype. With 3 sizes, 0 to 2 are valid.
    const QVector<QSize> sizes = camera->resolutionsOf(subtype);
    if (resolutionIndex < 0 || resolutionIndex >= sizes.size())
        return answerHandle<QuorlVideo>(call, nullptr);
    auto video = std::make_shared<Video>(open->camera, sizes[resolutionIndex], camera->fps);
    // The handle is registered before the arrival worker starts, so a callback that uses it at
    // once finds the video. The result is also traced first.
    const QuorlVideo handle = give(video, call.function());
    call.result(nameOf(handle) + " (" + std::to_string(video->size.width()) + "x" + std::to_string(video->size.height())
                + ")");
    if (arrival)
        announceArrival(*video, handle, arrival, arrivalUser);
    return handle;
}

QUORL_API int QUORL_CALL QuorlVideo_Release(QuorlVideo handle)
{
    Call call("QuorlVideo_Release", {nameOf(handle)});
    // The handle is taken back first, so later calls no longer find the video while the steps
    // below wind it down.
    const auto video = takeBack<Video>(handle, call);
    if (!video)
        return call.answer(0);
    // Others may still hold the shared object; the flag tells them that its handle is gone.
    video->released = true;
    video->moveDetection = false;
    MotionDetector::instance().forget(handle);
    // A video released within its first frame period has its pending arrival announcement
    // cancelled here.
    video->arrival.stop();
    return call.answer(1);
}

QUORL_API QuorlImage QUORL_CALL QuorlVideo_CreateImage(QuorlVideo handle, int flags, QuorlView view)
{
    Call call("QuorlVideo_CreateImage", {nameOf(handle), number(flags), nameOf(view)});
    const auto video = lookup<Video>(handle, call);
    // The outcome is ignored: an unknown view neither fails the call nor changes the image.
    lookup<View>(view, call, false);
    if (!video || rig::currentRig()->fails(call.function(), video->camera))
        return answerHandle<QuorlImage>(call, nullptr);
    QImage frame = video->grab();
    // The frame is null when the current rig no longer describes the video's camera, which can
    // happen after the video was opened.
    if (frame.isNull())
        return answerHandle<QuorlImage>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Image>(std::move(frame), video->camera), call.function()));
}

QUORL_API int QUORL_CALL QuorlVideo_GetWidth(QuorlVideo handle)
{
    Call call("QuorlVideo_GetWidth", {nameOf(handle)});
    const auto video = lookup<Video>(handle, call);
    // The size follows the rotation: a 1920x1080 video turned once reports a width of 1080. An
    // unknown handle gives 0.
    return call.answer(video ? video->frameSize().width() : 0);
}

QUORL_API int QUORL_CALL QuorlVideo_GetHeight(QuorlVideo handle)
{
    Call call("QuorlVideo_GetHeight", {nameOf(handle)});
    const auto video = lookup<Video>(handle, call);
    return call.answer(video ? video->frameSize().height() : 0);
}

QUORL_API int QUORL_CALL QuorlVideo_EnableDeskew(QuorlVideo video, int flags)
{
    Call call("QuorlVideo_EnableDeskew", {nameOf(video), number(flags)});
    // The flags are traced but do not affect the effect.
    return changeEffect(call, video, true, [](LiveEffects &effects) { effects.deskew = true; });
}

QUORL_API int QUORL_CALL QuorlVideo_DisableDeskew(QuorlVideo video)
{
    Call call("QuorlVideo_DisableDeskew", {nameOf(video)});
    // Answers 1 for any live video, even if the effect was already off.
    return changeEffect(call, video, false, [](LiveEffects &effects) { effects.deskew = false; });
}

QUORL_API int QUORL_CALL QuorlVideo_EnableGray(QuorlVideo video)
{
    Call call("QuorlVideo_EnableGray", {nameOf(video)});
    return changeEffect(call, video, true, [](LiveEffects &effects) { effects.gray = true; });
}

QUORL_API int QUORL_CALL QuorlVideo_DisableGray(QuorlVideo video)
{
    Call call("QuorlVideo_DisableGray", {nameOf(video)});
    return changeEffect(call, video, false, [](LiveEffects &effects) { effects.gray = false; });
}

QUORL_API int QUORL_CALL QuorlVideo_EnableAdaptiveThreshold(QuorlVideo video, int blockSize)
{
    Call call("QuorlVideo_EnableAdaptiveThreshold", {nameOf(video), number(blockSize)});
    // Zero means off in thresholdBlock, so the block size is raised to at least 3: 0 or -5 becomes
    // 3, and 15 stays 15. Otherwise enabling with 0 would switch the effect off.
    return changeEffect(call, video, true,
                        [blockSize](LiveEffects &effects) { effects.thresholdBlock = std::max(3, blockSize); });
}

QUORL_API int QUORL_CALL QuorlVideo_DisableAdaptiveThreshold(QuorlVideo video)
{
    Call call("QuorlVideo_DisableAdaptiveThreshold", {nameOf(video)});
    // The block size doubles as the switch, so there is no separate flag to clear.
    return changeEffect(call, video, false, [](LiveEffects &effects) { effects.thresholdBlock = 0; });
}

QUORL_API int QUORL_CALL QuorlVideo_EnableReverse(QuorlVideo video)
{
    Call call("QuorlVideo_EnableReverse", {nameOf(video)});
    return changeEffect(call, video, true, [](LiveEffects &effects) { effects.reverse = true; });
}

QUORL_API int QUORL_CALL QuorlVideo_DisableReverse(QuorlVideo video)
{
    Call call("QuorlVideo_DisableReverse", {nameOf(video)});
    return changeEffect(call, video, false, [](LiveEffects &effects) { effects.reverse = false; });
}

QUORL_API int QUORL_CALL QuorlVideo_RotateLeft(QuorlVideo video)
{
    // Rotation passes false for switching on, so the rig cannot fail it; only an unknown handle
    // answers 0.
    Call call("QuorlVideo_RotateLeft", {nameOf(video)});
    // Adding 3 modulo 4 is one step back without going negative: 0 becomes 3, and 3 becomes 2.
    return changeEffect(call, video, false,
                        [](LiveEffects &effects) { effects.quarterTurns = (effects.quarterTurns + 3) % 4; });
}

QUORL_API int QUORL_CALL QuorlVideo_RotateRight(QuorlVideo video)
{
    Call call("QuorlVideo_RotateRight", {nameOf(video)});
    // Wraps from 3 to 0, so four turns restore the first orientation. Each turn swaps the reported
    // width and height.
    return changeEffect(call, video, false,
                        [](LiveEffects &effects) { effects.quarterTurns = (effects.quarterTurns + 1) % 4; });
}

QUORL_API int QUORL_CALL QuorlVideo_EnableMoveDetec(QuorlVideo handle, int sensitivity, QuorlVideoCallback callback,
                                                    void *user)
{
    Call call("QuorlVideo_EnableMoveDetec",
              {nameOf(handle), number(sensitivity), rig::trace::callback(callback), rig::trace::pointer(user)});
    const auto video = lookup<Video>(handle, call);
    // Detection without a callback would have nobody to tell, so a null one is refused.
    if (!video || !callback || rig::currentRig()->fails(call.function(), video->camera))
        return call.answer(0);
    // Set before the detector is told, so the flag is already true when the first callback can
    // come.
    video->moveDetection = true;
    MotionDetector::instance().enable(handle, video->camera, callback, user);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlVideo_DisableMoveDetec(QuorlVideo handle)
{
    Call call("QuorlVideo_DisableMoveDetec", {nameOf(handle)});
    const auto video = lookup<Video>(handle, call);
    if (!video)
        return call.answer(0);
    // Cleared before the detector is told, and whatever the detector then answers.
    video->moveDetection = false;
    return call.answer(MotionDetector::instance().disable(handle) ? 1 : 0);
}
