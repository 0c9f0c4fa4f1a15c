// Composition: new images, images from files, copies between images, book flattening.
#include "Handles.h"
#include "ImageCodec.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <QPainter>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// Returns a null image when a side is zero, negative or above kLargestImageSide, which callers
// treat as failure. The check comes before the pixels are allocated.
QImage newImage(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kLargestImageSide || height > kLargestImageSide)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it has to be filled.
    image.fill(qRgb(255, 255, 255));
    return image;
}

bool writeImage(const QImage &image, const char16_t *path)
{
    const QString file = localPath(path);
    return writeWholeFile(file, encodeForFile(image, file, 0));
}

}  // namespace

QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImage(int width, int height, int colorMode)
{
    Call call("QuorlGlobal_CreateImage", {number(width), number(height), number(colorMode)});
    QImage image = newImage(width, height);
    // A refused size and a failure set in the rig look the same to the caller: a null handle.
    if (image.isNull() || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlImage>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Image>(std::move(image), -1), call.function()));
}

QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImageFromFile(const char16_t *path, int flags)
{
    Call call("QuorlGlobal_CreateImageFromFile", {rig::trace::quoted(path), number(flags)});
    // The image is null when the file is missing or cannot be decoded.
    QImage image(localPath(path));
    if (image.isNull() || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlImage>(call, nullptr);
    // Gives images from files the same format as those from QuorlGlobal_CreateImage, so
    // QuorlImage_Blend can paint on them without converting.
    image = image.convertToFormat(QImage::Format_RGB32);
    const std::string source = "file " + rig::trace::quoted(path);
    return answerHandle(call, give(std::make_shared<Image>(std::move(image), -1, source), call.function()));
}

QUORL_API int QUORL_CALL QuorlImage_Blend(QuorlImage destination, QuorlRect destinationRect, QuorlImage source,
                                          QuorlRect sourceRect, int mode, int opacity)
{
    Call call("QuorlImage_Blend", {nameOf(destination), describeRect(destinationRect), nameOf(source),
                                   describeRect(sourceRect), number(mode), number(opacity)});
    const auto canvas = lookup<Image>(destination, call);
    const auto to = lookup<Rect>(destinationRect, call);
    const auto picture = lookup<Image>(source, call);
    const auto from = lookup<Rect>(sourceRect, call);
    // Both images and both rectangles must resolve, and neither rectangle may be empty, before the
    // canvas is touched.
    if (!canvas || !to || !picture || !from || to->rect.isEmpty() || from->rect.isEmpty())
        return call.answer(0);
    // A copy first: the source may be the canvas itself.
    const QImage pixels = picture->copy();
    canvas->change([&](QImage &target) {
        // Has to happen before the painter is made, as it replaces the image. A Grayscale8 canvas,
        // such as a fingerprint image, would otherwise lose the colours of the source.
        if (target.format() != QImage::Format_RGB32)
            target = target.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&target);
        // The source part is stretched to the target rectangle: 100x100 pixels drawn into 200x50
        // become twice as wide and half as high.
        painter.drawImage(to->rect, pixels, from->rect);
    });
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_BookAutoFlat(const char16_t *input, const char16_t *leftOutput,
                                                  const char16_t *rightOutput, int mode, int option)
{
    Call call("QuorlGlobal_BookAutoFlat", {rig::trace::quoted(input), rig::trace::quoted(leftOutput),
                                           rig::trace::quoted(rightOutput), number(mode), number(option)});
    const QImage spread(localPath(input));
    // A spread narrower than two pixels would leave the left page without a column.
    if (spread.isNull() || spread.width() < 2 || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    // The right page takes the odd column: a width of 2001 gives 1000 pixels on the left and 1001
    // on the right, starting at column 1000.
    const int half = spread.width() / 2;
    // Both pages are written before the results are joined, so a failed left page does not keep
    // the right one from being written. An answer of 0 can therefore still leave one file behind.
    const bool left = writeImage(spread.copy(0, 0, half, spread.height()), leftOutput);
    const bool right = writeImage(spread.copy(half, 0, spread.width() - half, spread.height()), rightOutput);
    return call.answer(left && right ? 1 : 0);
}
