#include "pairargument.h"
#include "quorlDll.h"
#include "quorl_socket.h"

#include <QSize>
#include <QThread>

#include <optional>
#include <string>

namespace {

constexpr int deskewOffWaitMs = 200;
// The action's name and one separator character come before the area name.
constexpr int areaNameOffset = int(std::char_traits<char>::length("setScanSize")) + 1;

// Left, top, width and height as the library takes them.
struct Area
{
    int left;
    int top;
    int width;
    int height;
};

QSize videoSize(QuorlVideo video)
{
    return {QuorlVideo_GetWidth(video), QuorlVideo_GetHeight(video)};
}

// The named document area of a frame of the given size; none for an unknown name.
std::optional<Area> documentArea(const QString &area, const QSize &frame)
{
    const int w = frame.width();
    const int h = frame.height();
    if (area == QLatin1String("A5"))
        return Area{w * 3 / 22, h * 3 / 22, w * 8 / 11, h * 8 / 11};
    if (area == QLatin1String("A4"))
        return Area{w / 80, h / 50, w * 39 / 40, h * 39 / 40};
    if (area == QLatin1String("card"))
        return Area{w * 9 / 26, h * 11 / 30, w * 4 / 13, h * 4 / 15};
    return std::nullopt;
}

// Computed wide: the page's sizes are bounded, the frame's are the library's.
Area centredRect(qint64 width, qint64 height, const QSize &frame)
{
    qint64 dx = frame.width() - width;
    qint64 dy = frame.height() - height;
    if (dx < 0)
        dx = frame.width();
    if (dy < 0)
        dy = frame.height();
    return {int(dx / 2), int(dy / 2), int(width), int(height)};
}

// A rectangle as large as the page asks, shrunk to the frame on its longer side.
Area secondaryCentredRect(qint64 width, qint64 height, const QSize &frame)
{
    const qint64 frameWidth = frame.width();
    const qint64 frameHeight = frame.height();
    if (width > height) {
        if (frameWidth - width < 0)
            width = frameWidth;
        if (frameHeight - height < 0)
            height = frameHeight * width / height;
    } else {
        if (frameHeight - height < 0)
            height = frameHeight;
        if (frameWidth - width < 0)
            width = frameHeight * height / width;
    }
    return {int((frameWidth - width) / 2), int((frameHeight - height) / 2), int(width), int(height)};
}

// The view shows the rectangle over its video.
void showSelection(QuorlView view, const Area &area)
{
    QuorlRect rect = QuorlGlobal_CreateRect(area.left, area.top, area.width, area.height);
    if (!rect)
        return;
    QuorlView_SetState(view, QUORL_VIEW_STATE_SELECT);
    QuorlView_SetSelectedRect(view, rect);
    QuorlRect_Release(rect);
}

}  // namespace

struct quorl_socket::ScanArea
{
    quorl_socket &engine;

    // A secondary-type (or infrared) camera sits in the primary slot with its video shown.
    bool primaryHasSecondaryTypeVideo() const
    {
        if (!engine.priDevice)
            return false;
        const int type = QuorlDevice_GetQuorlType(engine.priDevice);
        return (type == QUORL_DEVICE_TYPE_SECONDARY || type == QUORL_DEVICE_TYPE_INFRARED) && engine.priVideo
               && engine.priView;
    }
};

// The action text names the area after the command: setScanSize:A4, setScanSize:ori, ...
HandlerEnd quorl_socket::setScanSize(const Request &request)
{
    if (!priVideo || !priView)
        return HandlerEnd::ReturnedEarly;
    QuorlVideo_DisableDeskew(priVideo);
    QThread::msleep(deskewOffWaitMs);
    const QString area = request.name.mid(areaNameOffset);
    if (const std::optional<Area> rect = documentArea(area, videoSize(priVideo)))
        showSelection(priView, *rect);
    else if (area == QLatin1String("ori"))
        QuorlView_SetState(priView, QUORL_VIEW_STATE_VIDEO);
    return HandlerEnd::Finished;
}

// type2, type3: width and height of the rectangle (0 when no number of pixels); a type4 removes it.
HandlerEnd quorl_socket::setScanSizePri(const Request &request)
{
    if (!priDevice || !priVideo || !priView)
        return HandlerEnd::Finished;
    if (!request.type4.isEmpty())
        QuorlView_SetState(priView, QUORL_VIEW_STATE_VIDEO);
    else
        showSelection(priView, centredRect(parsePixelNumber(request.type2), parsePixelNumber(request.type3),
                                           videoSize(priVideo)));
    return HandlerEnd::Finished;
}

// The secondary view, and the primary view when a secondary-type camera sits in the primary slot.
HandlerEnd quorl_socket::setScanSizeSub(const Request &request)
{
    const bool remove = !request.type4.isEmpty();
    const qint64 width = parsePixelNumber(request.type2);
    const qint64 height = parsePixelNumber(request.type3);
    if (subVideo && subView) {
        if (remove)
            QuorlView_SetState(subView, QUORL_VIEW_STATE_VIDEO);
        else
            showSelection(subView, secondaryCentredRect(width, height, videoSize(subVideo)));
    }
    if (ScanArea{*this}.primaryHasSecondaryTypeVideo()) {
        if (remove)
            QuorlView_SetState(priView, QUORL_VIEW_STATE_VIDEO);
        else
            showSelection(priView, secondaryCentredRect(width, height, videoSize(priVideo)));
    }
    return HandlerEnd::Finished;
}
