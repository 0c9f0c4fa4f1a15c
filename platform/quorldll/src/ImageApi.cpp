// Images: stills taken from videos, resized, encoded, saved.
#include "Handles.h"
#include "ImageCodec.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <array>
#include <cstdlib>
#include <limits>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// QImage stores its resolution in dots per meter, while the callers give dots per inch.
constexpr double kInchesPerMeter = 39.3700787;

int colorDistance(QRgb a, QRgb b)
{
    // The sum of the three channel differences, from 0 for equal colours to 765 between black and
    // white. Alpha does not count.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The background is the corner colour that most other corners share; every pixel close to it turns
// white.
void whitenBackground(QImage &image)
{
    // Compared with the sum over the channels: a colour off by 16 on each channel gives 48 and
    // still counts as background, one off by 17 on each gives 51 and does not.
    constexpr int tolerance = 48;
    if (image.isNull())
        return;
    // The loop below writes the rows as QRgb values, which needs a format with 32 bits a pixel.
    image = image.convertToFormat(QImage::Format_RGB32);
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const std::array<QRgb, 4> corners = {image.pixel(0, 0), image.pixel(right, 0), image.pixel(0, bottom),
                                         image.pixel(right, bottom)};
    QRgb background = corners[0];
    // Each corner also votes for itself, so every count is from 1 to 4 and the first candidate
    // always beats -1. With three blue corners and one covered by something dark, blue gets 3
    // votes and the dark one 1.
    int bestVotes = -1;
    for (QRgb candidate : corners) {
        int votes = 0;
        for (QRgb other : corners)
            votes += colorDistance(candidate, other) <= tolerance ? 1 : 0;
        // Strictly more, so on a tie the earlier corner wins, beginning with the top left one.
        if (votes > bestVotes) {
            bestVotes = votes;
            background = candidate;
        }
    }
    for (int y = 0; y <= bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x <= right; ++x) {
            // The test looks at colour alone, not at position, so a spot inside the subject that
            // is close to the background turns white as well.
            if (colorDistance(line[x], background) <= tolerance)
                line[x] = qRgb(255, 255, 255);
        }
    }
}

// Shared by the two DPI calls, which pass the QImage setter for their axis. Only the stored
// resolution changes; the pixels and the size in pixels stay.
int setDpi(Call &call, QuorlImage handle, int dpi, void (QImage::*setter)(int))
{
    const auto image = lookup<Image>(handle, call);
    // Beyond this the dots per meter would not fit the image's int.
    constexpr double largestDpi = std::numeric_limits<int>::max() / kInchesPerMeter;
    // The limit is about 54.5 million dpi. Zero and negative values are refused too.
    if (!image || dpi <= 0 || dpi > largestDpi)
        return call.answer(0);
    // 300 dpi becomes 300 * 39.3700787 = 11811 dots per meter after rounding.
    image->change([&](QImage &pixels) { (pixels.*setter)(qRound(dpi * kInchesPerMeter)); });
    return call.answer(1);
}

}  // namespace

QUORL_API int QUORL_CALL QuorlImage_Release(QuorlImage image)
{
    // The handle's name goes into the Call before takeBack() removes it from the table.
    Call call("QuorlImage_Release", {nameOf(image)});
    return call.answer(takeBack<Image>(image, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlImage_Resize(QuorlImage handle, int width, int height, int mode)
{
    Call call("QuorlImage_Resize", {nameOf(handle), number(width), number(height), number(mode)});
    const auto image = lookup<Image>(handle, call);
    // The sides are checked before any scaling, so a zero, negative or oversized request leaves
    // the image untouched.
    if (!image || width <= 0 || height <= 0 || width > kLargestImageSide || height > kLargestImageSide
        || rig::currentRig()->fails(call.function(), image->camera))
        return call.answer(0);
    // scaled() ignores the aspect ratio by default, so 800 x 600 brought to 300 x 300 comes out
    // squeezed. The mode has no part in it and is only traced.
    image->change([=](QImage &pixels) { pixels = pixels.scaled(width, height); });
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlImage_SetXDPI(QuorlImage image, int dpi)
{
    Call call("QuorlImage_SetXDPI", {nameOf(image), number(dpi)});
    return setDpi(call, image, dpi, &QImage::setDotsPerMeterX);
}

QUORL_API int QUORL_CALL QuorlImage_SetYDPI(QuorlImage image, int dpi)
{
    Call call("QuorlImage_SetYDPI", {nameOf(image), number(dpi)});
    return setDpi(call, image, dpi, &QImage::setDotsPerMeterY);
}

QUORL_API int QUORL_CALL QuorlImage_DelImageBackColor(QuorlImage handle)
{
    Call call("QuorlImage_DelImageBackColor", {nameOf(handle)});
    const auto image = lookup<Image>(handle, call);
    if (!image)
        return call.answer(0);
    image->change(whitenBackground);
    return call.answer(1);
}

QUORL_API char16_t *QUORL_CALL QuorlImage_GetBase64(QuorlImage handle, int format, int flags)
{
    Call call("QuorlImage_GetBase64", {nameOf(handle), number(format), number(flags)});
    const auto image = lookup<Image>(handle, call);
    if (!image || rig::currentRig()->fails(call.function(), image->camera)) {
        call.result("null");
        return nullptr;
    }
    const QByteArray encoded = encodeImage(image->copy(), format, flags);
    // An empty encoding is answered with null, so the caller gets no text that it would have to
    // destroy.
    if (encoded.isEmpty()) {
        call.result("null");
        return nullptr;
    }
    return answerBase64(call, encoded);
}

QUORL_API int QUORL_CALL QuorlImage_Save(QuorlImage handle, const char16_t *path, int flags)
{
    Call call("QuorlImage_Save", {nameOf(handle), rig::trace::quoted(path), number(flags)});
    const auto image = lookup<Image>(handle, call);
    if (!image || rig::currentRig()->fails(call.function(), image->camera))
        return call.answer(0);
    const QString file = localPath(path);
    // The picture is encoded completely before the write begins, and the encoder is given the file
    // name as well.
    return call.answer(writeWholeFile(file, encodeForFile(image->copy(), file, flags)) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlImage_Whiten(QuorlImage handle, int mode, int background, float strength, int radius,
                                           int level)
{
    Call call("QuorlImage_Whiten",
              {nameOf(handle), number(mode), number(background),
               QString::number(static_cast<double>(strength)).toStdString(), number(radius), number(level)});
    const auto image = lookup<Image>(handle, call);
    if (!image)
        return call.answer(0);
    // The same step as in QuorlImage_DelImageBackColor; mode, background, strength, radius and
    // level appear in the trace line only.
    image->change(whitenBackground);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlImage_Deskew(QuorlImage handle, int flags)
{
    Call call("QuorlImage_Deskew", {nameOf(handle), number(flags)});
    return call.answer(lookup<Image>(handle, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlImage_GetWidth(QuorlImage handle)
{
    Call call("QuorlImage_GetWidth", {nameOf(handle)});
    const auto image = lookup<Image>(handle, call);
    // Read from the pixels as they are now, so a resize shows at once. A handle that is not alive
    // answers 0, which is also the width of a null image.
    return call.answer(image ? image->copy().width() : 0);
}

QUORL_API int QUORL_CALL QuorlImage_GetHeight(QuorlImage handle)
{
    Call call("QuorlImage_GetHeight", {nameOf(handle)});
    const auto image = lookup<Image>(handle, call);
    return call.answer(image ? image->copy().height() : 0);
}
