// Typefaces, and text drawn into videos and images.
#include "Handles.h"
#include "Typeface.h"
#include "quorlDll.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// A null pointer gives a null QString, so optional text can be passed on without a check;
// otherwise the text is read up to its terminating zero.
QString textOf(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Watermarks may carry anything a page types: the trace shows their length only.
std::string shownText(const char16_t *text)
{
    return rig::trace::textLength(textOf(text).toUtf8());
}

using OverlaySetter = void (VideoOverlays::*)(std::optional<VideoOverlays::Overlay>);

// The date and the text overlay switch alike: 0 for a handle that is no live video or font.
int enableOverlay(Call &call, QuorlVideo handle, QuorlFont fontHandle, OverlaySetter set, QPoint at, int colour,
                  const QString &text = QString())
{
    // Both handles are looked up before either is tested, so a bad video handle does not keep the
    // font handle from being checked.
    const auto video = lookup<Video>(handle, call);
    const auto font = lookup<Font>(fontHandle, call);
    if (!video || !font)
        return call.answer(0);
    (video->overlays.*set)(VideoOverlays::Overlay{font->face, at, textColour(colour), text});
    return call.answer(1);
}

// Needs no font. An empty optional is what clears the slot behind the setter, and a live video
// answers 1 whether or not an overlay was set.
int disableOverlay(Call &call, QuorlVideo handle, OverlaySetter set)
{
    const auto video = lookup<Video>(handle, call);
    if (!video)
        return call.answer(0);
    (video->overlays.*set)(std::nullopt);
    return call.answer(1);
}

}  // namespace

QUORL_API QuorlFont QUORL_CALL QuorlGlobal_CreateTypeface(int height, int width, int escapement, int orientation,
                                                          int weight, int italic, int underline, int strikeOut,
                                                          const char16_t *face)
{
    Call call("QuorlGlobal_CreateTypeface",
              {number(height), number(width), number(escapement), number(orientation), number(weight), number(italic),
               number(underline), number(strikeOut), rig::trace::quoted(face)});
    // Only height, width, weight and face are kept; the remaining arguments go no further than the
    // trace. Nothing is range-checked here: a height of 0 or -12 is stored as it is, and drawText
    // raises it to 1 pixel.
    Typeface typeface{height, width, weight, textOf(face)};
    return answerHandle(call, give(std::make_shared<Font>(std::move(typeface)), call.function()));
}

QUORL_API int QUORL_CALL QuorlFont_Release(QuorlFont font)
{
    Call call("QuorlFont_Release", {nameOf(font)});
    return call.answer(takeBack<Font>(font, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlVideo_EnableDate(QuorlVideo handle, QuorlFont fontHandle, int x, int y, int color,
                                               int option)
{
    Call call("QuorlVideo_EnableDate",
              {nameOf(handle), nameOf(fontHandle), number(x), number(y), number(color), number(option)});
    // No text is passed, so the date overlay is stored with an empty string. The option appears in
    // the trace only.
    return enableOverlay(call, handle, fontHandle, &VideoOverlays::setDate, QPoint(x, y), color);
}

QUORL_API int QUORL_CALL QuorlVideo_DisableDate(QuorlVideo handle)
{
    Call call("QuorlVideo_DisableDate", {nameOf(handle)});
    return disableOverlay(call, handle, &VideoOverlays::setDate);
}

QUORL_API int QUORL_CALL QuorlVideo_EnableAddText(QuorlVideo handle, QuorlFont fontHandle, int x, int y,
                                                  const char16_t *text, int color, int option)
{
    Call call("QuorlVideo_EnableAddText", {nameOf(handle), nameOf(fontHandle), number(x), number(y), shownText(text),
                                           number(color), number(option)});
    // A null text is stored as an empty one and still answers 1 if both handles are live.
    return enableOverlay(call, handle, fontHandle, &VideoOverlays::setText, QPoint(x, y), color, textOf(text));
}

QUORL_API int QUORL_CALL QuorlVideo_DisableAddText(QuorlVideo handle)
{
    Call call("QuorlVideo_DisableAddText", {nameOf(handle)});
    return disableOverlay(call, handle, &VideoOverlays::setText);
}

// Unlike the video overlays, which are stored and applied to every grabbed frame, this draws into
// the image's own pixels at once and cannot be switched off again.
QUORL_API int QUORL_CALL QuorlImage_DrawText(QuorlImage handle, QuorlFont fontHandle, int x, int y,
                                             const char16_t *text, int color, int option)
{
    Call call("QuorlImage_DrawText", {nameOf(handle), nameOf(fontHandle), number(x), number(y), shownText(text),
                                      number(color), number(option)});
    const auto image = lookup<Image>(handle, call);
    const auto font = lookup<Font>(fontHandle, call);
    if (!image || !font)
        return call.answer(0);
    // drawText needs the QImage itself by reference, because it may replace it with an RGB32 copy
    // before painting. A colour of 0xFF0000 becomes the opaque 0xFFFF0000 in textColour.
    image->change([&](QImage &pixels) { drawText(pixels, font->face, QPoint(x, y), textOf(text), textColour(color)); });
    // This means that both handles were live, not that something was painted: empty text, or x =
    // 2000 on an image 1920 wide, draws nothing and still answers 1.
    return call.answer(1);
}
