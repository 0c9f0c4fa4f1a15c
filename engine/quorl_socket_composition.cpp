#include "enginelog.h"
#include "imagebase64.h"
#include "librarytext.h"
#include "ownedhandles.h"
#include "pairargument.h"
#include "photonaming.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QSize>

#include <algorithm>

namespace {

// An A4 page at 96 dpi.
constexpr int pageShortSide = 794;
constexpr int pageLongSide = 1122;
constexpr int blendGap = 10;
constexpr int canvasColourMode = 3;
constexpr QPoint defaultLiftPosition(10, 10);
// The largest side a page may scale a lifted image to: a larger one would hold the
// GUI thread for seconds and take gigabytes.
constexpr int largestLiftedSide = 10000;

QSize imageSize(QuorlImage image)
{
    return {QuorlImage_GetWidth(image), QuorlImage_GetHeight(image)};
}

// Copies the whole image, unscaled, to `at` on the canvas. False when the library
// refused, so that no half-made composition is saved.
bool placeImage(QuorlImage canvas, QuorlImage image, QPoint at, QSize size)
{
    const OwnedRect target(QuorlGlobal_CreateRect(at.x(), at.y(), size.width(), size.height()));
    const OwnedRect source(QuorlGlobal_CreateRect(0, 0, size.width(), size.height()));
    return target && source && QuorlImage_Blend(canvas, target.get(), image, source.get(), 0, 0);
}

// A wide image goes on a landscape page. A tall one stays on the portrait page,
// which fits it better even when it is 794 pixels wide or more.
QSize liftCanvasSize(QSize placed)
{
    if (placed.width() >= pageShortSide && placed.width() >= placed.height())
        return {pageLongSide, pageShortSide};
    return {pageShortSide, pageLongSide};
}

// Beside the source, named after its file name without the last suffix
// ("page.png" gives "pageblend.jpg"); a dot in a folder name plays no part.
QString liftOutputPath(const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    const QString folder = sourcePath.left(sourcePath.size() - source.fileName().size());
    return folder + source.completeBaseName() + QStringLiteral("blend.jpg");
}

}  // namespace

struct quorl_socket::Composition
{
    quorl_socket &engine;

    QuorlImage capture(Side side) const;
    void replacePrimaryStill() const;
    HandlerEnd composeTwo(QSize canvasSize, QuorlImage second, QPoint secondAt) const;
    void sendAndSave(QuorlImage canvas) const;
};

QuorlImage quorl_socket::Composition::capture(Side side) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    return slot.video ? QuorlVideo_CreateImage(slot.video, 0, slot.view) : nullptr;
}

void quorl_socket::Composition::replacePrimaryStill() const
{
    if (engine.priImage)
        QuorlImage_Release(engine.priImage);
    engine.priImage = capture(Side::Primary);
}

// The held primary still at (0, 0) and `second` at `secondAt` on a new canvas;
// the primary slot is emptied afterwards, whatever the outcome.
HandlerEnd quorl_socket::Composition::composeTwo(QSize canvasSize, QuorlImage second, QPoint secondAt) const
{
    const OwnedImage canvas(QuorlGlobal_CreateImage(canvasSize.width(), canvasSize.height(), canvasColourMode));
    const bool composed = canvas && placeImage(canvas.get(), engine.priImage, QPoint(0, 0), imageSize(engine.priImage))
                          && placeImage(canvas.get(), second, secondAt, imageSize(second));
    if (composed)
        sendAndSave(canvas.get());
    else if (canvas)
        emit engine.s_sendPrintInfo(QStringLiteral("savePhoto_fail!"));
    QuorlImage_Release(engine.priImage);
    engine.priImage = nullptr;
    return HandlerEnd::Finished;
}

void quorl_socket::Composition::sendAndSave(QuorlImage canvas) const
{
    emit engine.s_sendPriPhotoData(imageBase64(canvas, 0));
    const std::optional<QString> baseName = takePhotoBaseName();
    const QString path = baseName ? photoPath(*baseName) : QString();
    if (baseName && QuorlImage_Save(canvas, libraryText(path), 0))
        emit engine.s_sendPrintInfo(QStringLiteral("savePhoto_success:") + path);
    else
        emit engine.s_sendPrintInfo(QStringLiteral("savePhoto_fail!"));
}

// Primary and secondary still side by side. Both videos must be open before the
// held primary still is touched: with one camera the page keeps its still.
HandlerEnd quorl_socket::imageBothBlend(const Request &)
{
    if (!priVideo || !subVideo)
        return HandlerEnd::Finished;
    const Composition composition{*this};
    composition.replacePrimaryStill();
    const OwnedImage second(composition.capture(Side::Secondary));
    if (!priImage || !second)
        return HandlerEnd::ReturnedEarly;
    const QSize first = imageSize(priImage);
    const QSize other = imageSize(second.get());
    const QSize canvas(first.width() + blendGap + other.width(), std::max(first.height(), other.height()));
    return composition.composeTwo(canvas, second.get(), QPoint(first.width() + blendGap, 0));
}

// Two presses: the first holds a primary still, the second stacks another one
// below it. A press that cannot take its image leaves the composition waiting for
// the next press, never saving one with a half missing.
HandlerEnd quorl_socket::imageBlend(const Request &)
{
    const Composition composition{*this};
    blendStep += 1;
    if (blendStep == 1) {
        if (!priVideo) {
            blendStep = 0;
            return HandlerEnd::ReturnedEarly;
        }
        composition.replacePrimaryStill();
        return HandlerEnd::ReturnedEarly;
    }
    blendStep = 0;
    if (!priImage)
        priImage = composition.capture(Side::Primary);
    if (!priImage) {
        blendStep = 1;
        return HandlerEnd::ReturnedEarly;
    }
    const OwnedImage second(composition.capture(Side::Primary));
    if (!second) {
        blendStep = 1;
        return HandlerEnd::ReturnedEarly;
    }
    const QSize first = imageSize(priImage);
    const QSize other = imageSize(second.get());
    const QSize canvas(std::max(first.width(), other.width()), first.height() + blendGap + other.height());
    return composition.composeTwo(canvas, second.get(), QPoint(0, first.height() + blendGap));
}

// An image file lifted onto an A4 page, saved beside the source. The page's
// pending file name is left for the next photo: no file is written under it.
HandlerEnd quorl_socket::liftSizeBlend(const Request &request)
{
    const QString sourcePath = QDir::toNativeSeparators(request.type2);
    const OwnedImage image(isSafeToOpen(sourcePath) ? QuorlGlobal_CreateImageFromFile(libraryText(sourcePath), 0)
                                                    : nullptr);
    if (!image)
        return HandlerEnd::Finished;
    const QPoint at =
        request.type3.contains(QLatin1Char('*')) ? parsePairArgument(request.type3).point() : defaultLiftPosition;
    QSize size = imageSize(image.get());
    bool placed = true;
    if (request.type4.contains(QLatin1Char('*'))) {
        size = parsePairArgument(request.type4).size();
        placed = size.width() <= largestLiftedSide && size.height() <= largestLiftedSide
                 && QuorlImage_Resize(image.get(), size.width(), size.height(), 0);
    }
    const QSize page = liftCanvasSize(size);
    const OwnedImage canvas(QuorlGlobal_CreateImage(page.width(), page.height(), canvasColourMode));
    if (!canvas)
        return HandlerEnd::Finished;
    const QString outputPath = liftOutputPath(sourcePath);
    if (placed && placeImage(canvas.get(), image.get(), at, size)
        && QuorlImage_Save(canvas.get(), libraryText(outputPath), 0)) {
        emit s_sendPrintInfo(QStringLiteral("savePhoto_success:") + outputPath);
        ENGINE_LOG << "savePhoto_success";
    } else {
        emit s_sendPrintInfo(QStringLiteral("savePhoto_fail!"));
        ENGINE_LOG << "savePhoto_fail";
    }
    return HandlerEnd::Finished;
}

// The whitened still stays in the primary slot, so "savePhotoPriDev" saves it.
HandlerEnd quorl_socket::imageWhiten(const Request &)
{
    if (!priVideo)
        return HandlerEnd::ReturnedEarly;
    Composition{*this}.replacePrimaryStill();
    if (!priImage)
        return HandlerEnd::ReturnedEarly;
    applyStillSettings(priImage);
    QuorlImage_Deskew(priImage, 0);
    QuorlImage_Whiten(priImage, 0, -1, 0.85f, 5, 180);
    emit s_sendPriPhotoData(imageBase64(priImage, photoFlags));
    return HandlerEnd::Finished;
}

// The still goes to the first path and is flattened into the two others.
HandlerEnd quorl_socket::bookFlat(const Request &request)
{
    if (request.type2.isEmpty() || request.type3.isEmpty() || request.type4.isEmpty())
        return HandlerEnd::Finished;
    const QString input = QDir::toNativeSeparators(request.type2);
    const QString leftPage = QDir::toNativeSeparators(request.type3);
    const QString rightPage = QDir::toNativeSeparators(request.type4);
    if (!priVideo)
        return HandlerEnd::Finished;
    const OwnedImage still(Composition{*this}.capture(Side::Primary));
    if (!still || !QuorlImage_Save(still.get(), libraryText(input), 0)) {
        emit s_sendPrintInfo(QStringLiteral("BookFlat_saveImageFail"));
        return HandlerEnd::Finished;
    }
    if (QuorlGlobal_BookAutoFlat(libraryText(input), libraryText(leftPage), libraryText(rightPage), 1, 1))
        emit s_sendPrintInfo(QStringLiteral("BookFlat_success!"));
    else
        emit s_sendPrintInfo(QStringLiteral("BookFlat_fail!"));
    return HandlerEnd::Finished;
}
