// Video capture (recording) into AVI files.
#include "Capture.h"
#include "Handles.h"
#include "ImageCodec.h"
#include "Library.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <QDir>
#include <QFileInfo>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// Shared end of both calls that add a source: resolves the handles, lets the rig fail the call for
// this video's camera, and answers 0 also when the capture is running.
int addSource(Call &call, QuorlVideoCap handle, QuorlVideo source, std::optional<QRect> place, int opacity)
{
    const auto capture = lookup<Capture>(handle, call);
    const auto video = lookup<Video>(source, call);
    if (!capture || !video || rig::currentRig()->fails(call.function(), video->camera))
        return call.answer(0);
    // The opacity is clamped rather than refused: 300 becomes 255 and -5 becomes 0.
    return call.answer(capture->addSource(video, place, qBound(0, opacity, 255)) ? 1 : 0);
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapInit(void)
{
    Call call("QuorlGlobal_VideoCapInit", {});
    return call.answer(requireDevices(call) ? 1 : 0);
}

QUORL_API QuorlVideoCap QUORL_CALL QuorlGlobal_CreatVideoCap(void)
{
    Call call("QuorlGlobal_CreatVideoCap", {});
    if (!requireDevices(call) || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlVideoCap>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Capture>(), call.function()));
}

QUORL_API int QUORL_CALL QuorlGlobal_DestroyVideoCap(QuorlVideoCap handle)
{
    Call call("QuorlGlobal_DestroyVideoCap", {nameOf(handle)});
    const auto capture = takeBack<Capture>(handle, call);
    if (!capture)
        return call.answer(0);
    // Ends a running recording and finishes its file. The answer is 1 whatever stop() returns, so
    // a caller who needs to know whether the file was finished has to call
    // QuorlGlobal_VideoCapStop first.
    capture->stop();
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapGetAudioDevNum(void)
{
    Call call("QuorlGlobal_VideoCapGetAudioDevNum", {});
    // Also the upper bound for the audio device index in QuorlGlobal_VideoCapPreCap.
    return call.answer(rig::currentRig()->audioDevices);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapPreCap(QuorlVideoCap handle, const char16_t *path, int audioDevice,
                                                    int frameRate, int mode, int width, int height, int option)
{
    Call call("QuorlGlobal_VideoCapPreCap",
              {nameOf(handle), rig::trace::quoted(path), number(audioDevice), number(frameRate), number(mode),
               number(width), number(height), number(option)});
    const auto capture = lookup<Capture>(handle, call);
    const auto rig = rig::currentRig();
    const QString file = localPath(path);
    // The folder must exist already. With two audio devices, 0 and 1 record sound, 2 is refused,
    // and a negative index passes and means no sound. The frame rate must be positive because the
    // recording thread divides by it.
    const bool valid = !file.isEmpty() && QFileInfo(file).absoluteDir().exists() && audioDevice < rig->audioDevices
                       && frameRate > 0 && width > 0 && height > 0;
    if (!capture || !valid || rig->fails(call.function()))
        return call.answer(0);
    // Nothing is opened yet; the file is made at the start. A second call before that replaces the
    // settings and leaves the sources as they are.
    return call.answer(capture->prepare({file, audioDevice >= 0, frameRate, QSize(width, height)}) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapAddVideoSrc(QuorlVideoCap capture, QuorlVideo video)
{
    Call call("QuorlGlobal_VideoCapAddVideoSrc", {nameOf(capture), nameOf(video)});
    // No place means the whole capture frame, and 255 is fully opaque.
    return addSource(call, capture, video, std::nullopt, 255);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapAddVideoSrcEx(QuorlVideoCap capture, QuorlVideo video, int left, int top,
                                                           int width, int height, int colorKey, int opacity)
{
    Call call("QuorlGlobal_VideoCapAddVideoSrcEx", {nameOf(capture), nameOf(video), number(left), number(top),
                                                    number(width), number(height), number(colorKey), number(opacity)});
    // An empty rectangle is refused, but left and top may be negative: the part outside the frame
    // is then cut off when painting.
    if (width <= 0 || height <= 0)
        return call.answer(0);
    return addSource(call, capture, video, QRect(left, top, width, height), opacity);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapStart(QuorlVideoCap handle)
{
    Call call("QuorlGlobal_VideoCapStart", {nameOf(handle)});
    const auto capture = lookup<Capture>(handle, call);
    if (!capture || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    // Answers 0 unless QuorlGlobal_VideoCapPreCap and at least one added source came first.
    return call.answer(capture->start() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_VideoCapStop(QuorlVideoCap handle)
{
    Call call("QuorlGlobal_VideoCapStop", {nameOf(handle)});
    const auto capture = lookup<Capture>(handle, call);
    // A failure set in the rig returns before stop(), so a running recording goes on.
    if (!capture || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(capture->stop() ? 1 : 0);
}
