/*
 * Sets up a page on two simulated cameras and turns the photo signals it receives into images.
 * openLoadedPage has to succeed first: it subscribes the page to the secondary stills, and
 * takeStill finds a new picture by comparing signal counts.
 */
#include "stillpage.h"

namespace {

QString photoSignal(const QString &button)
{
    return button == QLatin1String("subDev_") ? QStringLiteral("send_subPhotoData")
                                              : QStringLiteral("send_priPhotoData");
}

}  // namespace

QJsonArray stillCameras()
{
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{640, 480}}))};
}

std::unique_ptr<PageClient> openLoadedPage(CameraRig &rig, const QString &mode)
{
    if (!rig.start())
        return nullptr;
    auto page = rig.openPage();
    if (!page || !page->connectSignal(QStringLiteral("send_subPhotoData")))
        return nullptr;
    if (!mode.isEmpty() && !page->call(QStringLiteral("html_loaded"), {mode}))
        return nullptr;
    // Signals emitted while loading are dropped, so a test counts from zero.
    page->clearSignals();
    return page;
}

QImage takeStill(PageClient &page, const QString &button)
{
    const QString signal = photoSignal(button);
    const int before = page.signalCount(signal);
    // The call returns after the signals it emitted have arrived, so an unchanged count means no
    // still came.
    if (!page.call(QStringLiteral("photoBtnClicked"), {button}) || page.signalCount(signal) == before)
        return {};
    return decodeImage(page.signalTexts(signal).last());
}

QString savedPath(const QString &reply)
{
    const QString tag = QStringLiteral("savePhoto_success:");
    return reply.startsWith(tag) ? reply.mid(tag.size()) : QString();
}

QRgb backgroundPixel(const QImage &still)
{
    // In a 640 x 480 still this is pixel (632, 472).
    return still.pixel(still.width() - 8, still.height() - 8);
}
