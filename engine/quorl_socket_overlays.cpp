#include "imagebase64.h"
#include "librarytext.h"
#include "ownedhandles.h"
#include "pairargument.h"
#include "quorlDll.h"
#include "quorl_socket.h"

#include <QPoint>

#include <optional>

namespace {

const char16_t overlayFace[] = u"微软雅黑";
// The library's last argument of a text drawn into a still.
constexpr int drawnTextOption = 40;

// The watermark the page asked for, or the default one when it sent none.
QString watermarkText(const QString &asked)
{
    return asked.isEmpty() ? QStringLiteral("文字水印") : asked;
}

// The named places of the both-camera overlays. The primary camera splits its
// width in thirds and lifts the bottom row by the font size; the secondary one
// keeps fixed offsets from its centre and right edge and a 90-pixel bottom margin.
// None for a name that is none of the six.
std::optional<QPoint> namedPosition(const QString &name, bool primary, int width, int height, int fontSize)
{
    struct Place
    {
        const char *name;
        int column;  // 0 left, 1 middle, 2 right
        bool bottom;
    };
    static constexpr Place places[] = {
        {"top1", 0, false},   {"top2", 1, false},   {"top3", 2, false},
        {"bottom1", 0, true}, {"bottom2", 1, true}, {"bottom3", 2, true},
    };
    for (const Place &place : places) {
        if (name != QLatin1String(place.name))
            continue;
        const int primaryColumns[] = {10, width / 3, 2 * width / 3};
        const int secondaryColumns[] = {10, width / 2 - 300, width - 600};
        const int x = primary ? primaryColumns[place.column] : secondaryColumns[place.column];
        const int bottomY = primary ? height - fontSize - 20 : height - 90;
        return QPoint(x, place.bottom ? bottomY : 10);
    }
    return std::nullopt;
}

}  // namespace

struct quorl_socket::Overlays
{
    quorl_socket &engine;

    enum class Kind { Date, Word };

    OwnedFont makeFont() const;
    bool switchingOff(const Request &request) const { return engine.toggleMap.value(request.name); }
    void enable(Kind kind, QuorlVideo video, QPoint at, int colour, const QString &text) const;
    void disable(Kind kind, QuorlVideo video) const;
    HandlerEnd switchSide(Kind kind, const Request &request) const;
    HandlerEnd switchBoth(Kind kind, const Request &request) const;
};

// Every overlay gets a font of its own; the library keeps what it needs of it.
OwnedFont quorl_socket::Overlays::makeFont() const
{
    return OwnedFont(QuorlGlobal_CreateTypeface(engine.fontSize, engine.fontSize, 0, 0, 2, 0, 0, 0, overlayFace));
}

void quorl_socket::Overlays::enable(Kind kind, QuorlVideo video, QPoint at, int colour, const QString &text) const
{
    const OwnedFont font = makeFont();
    if (kind == Kind::Date)
        QuorlVideo_EnableDate(video, font.get(), at.x(), at.y(), colour, 0);
    else
        QuorlVideo_EnableAddText(video, font.get(), at.x(), at.y(), libraryText(text), colour, 0);
}

void quorl_socket::Overlays::disable(Kind kind, QuorlVideo video) const
{
    if (kind == Kind::Date)
        QuorlVideo_DisableDate(video);
    else
        QuorlVideo_DisableAddText(video);
}

// Each call flips the command's switch (the dispatcher keeps it): the first
// call turns the overlay on, the next one off, also when the camera is closed.
HandlerEnd quorl_socket::Overlays::switchSide(Kind kind, const Request &request) const
{
    const QuorlVideo video = request.side == Side::Primary ? engine.priVideo : engine.subVideo;
    if (!video)
        return HandlerEnd::Finished;
    if (switchingOff(request)) {
        disable(kind, video);
        return HandlerEnd::Finished;
    }
    enable(kind, video, parsePointArgument(request.type2).point(), request.type3.toInt(), watermarkText(request.type4));
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::Overlays::switchBoth(Kind kind, const Request &request) const
{
    const QuorlVideo videos[] = {engine.priVideo, engine.subVideo};
    for (const QuorlVideo video : videos) {
        if (!video)
            continue;
        if (switchingOff(request)) {
            disable(kind, video);
            continue;
        }
        const bool primary = video == engine.priVideo;
        const std::optional<QPoint> at = namedPosition(request.type2, primary, QuorlVideo_GetWidth(video),
                                                       QuorlVideo_GetHeight(video), engine.fontSize);
        if (at)
            enable(kind, video, *at, request.type3.toInt(), watermarkText(request.type4));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::switchSideDate(const Request &request)
{
    return Overlays{*this}.switchSide(Overlays::Kind::Date, request);
}

HandlerEnd quorl_socket::switchSideWord(const Request &request)
{
    return Overlays{*this}.switchSide(Overlays::Kind::Word, request);
}

HandlerEnd quorl_socket::switchBothDates(const Request &request)
{
    return Overlays{*this}.switchBoth(Overlays::Kind::Date, request);
}

HandlerEnd quorl_socket::switchBothWords(const Request &request)
{
    return Overlays{*this}.switchBoth(Overlays::Kind::Word, request);
}

// A fresh still with the text, kept in its slot for the side's save action. The
// primary request also refills the secondary slot, with a still without text.
HandlerEnd quorl_socket::setTextPhoto(const Request &request)
{
    const bool primary = request.side == Side::Primary;
    const auto refill = [](QuorlImage &slot, QuorlVideo video, QuorlView view) {
        if (slot)
            QuorlImage_Release(slot);
        slot = video ? QuorlVideo_CreateImage(video, 0, view) : nullptr;
    };
    if (primary)
        refill(priImage, priVideo, priView);
    refill(subImage, subVideo, subView);
    const QuorlImage still = primary ? priImage : subImage;
    if (!still)
        return HandlerEnd::Finished;
    const PairArgument at = parsePointArgument(request.type2);
    const OwnedFont font = Overlays{*this}.makeFont();
    QuorlImage_DrawText(still, font.get(), at.first, at.second, libraryText(watermarkText(request.type4)),
                        request.type3.toInt(), drawnTextOption);
    const QString base64 = imageBase64(still, photoFlags);
    if (primary)
        emit s_sendPriPhotoData(base64);
    else
        emit s_sendSubPhotoData(base64);
    return HandlerEnd::Finished;
}

// A size that is no positive number would make every later overlay invisible, and
// one beyond a screen shows nothing either: both leave the size as it is.
HandlerEnd quorl_socket::setFontProperty(const Request &request)
{
    if (const std::optional<int> size = parseBoundedInt(request.type2, 1, largestPixelCoordinate))
        fontSize = *size;
    return HandlerEnd::Finished;
}
