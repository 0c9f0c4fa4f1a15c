#include "enginelog.h"
#include "imagebase64.h"
#include "librarytext.h"
#include "logsafety.h"
#include "pairargument.h"
#include "photonaming.h"
#include "quorlDll.h"
#include "quorl_socket.h"

namespace {

// The largest resolution a page may give stills: a JPEG keeps it in 16 bits.
constexpr int largestDpi = 65535;

// The still-quality selector the page chooses, as the library's encoding flags;
// 0 when the selector leaves the flags as they are.
int qualityFlags(int selector)
{
    switch (selector) {
    case 1:
        return 0x100;
    case 2:
        return 0x200;
    case 3:
        return 0x400;
    case 4:
        return 0x800;
    case 10:
        return 0x80;
    default:
        return 0;
    }
}

}  // namespace

struct quorl_socket::Stills
{
    quorl_socket &engine;

    bool takeStill(QuorlVideo video, QuorlView view, QuorlImage &still) const;
    void sendPriStill() const;
    // savedPath (when given) receives the path of a still that was saved and reported.
    HandlerEnd saveStill(QuorlImage still, QString *savedPath = nullptr) const;
};

void quorl_socket::onHtmlPhotoBtnClicked(QString name)
{
    const QString logText = logSafeText(name);
    ENGINE_LOG << logText;
    if (name == QLatin1String("primaryDev_")) {
        if (!Stills{*this}.takeStill(priVideo, priView, priImage))
            return;
        Stills{*this}.sendPriStill();
    } else if (name == QLatin1String("subDev_")) {
        if (!Stills{*this}.takeStill(subVideo, subView, subImage))
            return;
        emit s_sendSubPhotoData(imageBase64(subImage, photoFlags));
    }
    ENGINE_LOG << logText + QStringLiteral(":done");
}

void quorl_socket::replacePriStill(QuorlImage frame)
{
    if (priImage)
        QuorlImage_Release(priImage);
    priImage = frame;
    const Stills stills{*this};
    applyStillSettings(priImage);
    stills.sendPriStill();
}

void quorl_socket::Stills::sendPriStill() const
{
    if (engine.delBkColorStill)
        QuorlImage_DelImageBackColor(engine.priImage);
    // An empty text tells the page that the still could not be encoded.
    emit engine.s_sendPriPhotoData(imageBase64(engine.priImage, engine.photoFlags));
}

// Replaces the side's still by the video's current frame, with the still settings
// applied. False when there is no video or no frame.
bool quorl_socket::Stills::takeStill(QuorlVideo video, QuorlView view, QuorlImage &still) const
{
    if (!video)
        return false;
    if (still)
        QuorlImage_Release(still);
    still = QuorlVideo_CreateImage(video, 0, view);
    if (!still)
        return false;
    engine.applyStillSettings(still);
    return true;
}

// The quality chosen by the page holds for this still and every later one.
void quorl_socket::applyStillSettings(QuorlImage image)
{
    if (photoDpi > 0) {
        QuorlImage_SetXDPI(image, photoDpi);
        QuorlImage_SetYDPI(image, photoDpi);
    }
    if (qualitySelector > 0) {
        if (const int flags = qualityFlags(qualitySelector))
            photoFlags = flags;
        qualitySelector = 0;
    }
}

// The still stays in its slot, so saving twice writes two files.
HandlerEnd quorl_socket::Stills::saveStill(QuorlImage still, QString *savedPath) const
{
    if (!still)
        return HandlerEnd::ReturnedEarly;
    const std::optional<QString> baseName = takePhotoBaseName();
    const QString path = baseName ? photoPath(*baseName) : QString();
    if (baseName && QuorlImage_Save(still, libraryText(path), engine.photoFlags)) {
        emit engine.s_sendPrintInfo(QStringLiteral("savePhoto_success:") + path);
        if (savedPath)
            *savedPath = path;
    } else {
        emit engine.s_sendPrintInfo(QStringLiteral("savePhoto_fail!"));
    }
    return HandlerEnd::Finished;
}

// Only the primary's stills go to the terminal service.
HandlerEnd quorl_socket::savePhoto(const Request &request)
{
    if (request.side == Side::Secondary)
        return Stills{*this}.saveStill(subImage);
    QString savedPath;
    const HandlerEnd end = Stills{*this}.saveStill(priImage, &savedPath);
    if (!savedPath.isEmpty())
        uploadSavedStill(savedPath);
    return end;
}

HandlerEnd quorl_socket::delBkColor(const Request &)
{
    if (priVideo) {
        delBkColorStill = true;
        emit s_sendPrintInfo(QStringLiteral("delbkcolor_success"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::delBkColorOff(const Request &)
{
    if (priVideo)
        delBkColorStill = false;
    return HandlerEnd::Finished;
}

// The values act on the next still; a DPI that is no number, or none a JPEG can
// hold, writes none.
HandlerEnd quorl_socket::setImageProperty(const Request &request)
{
    if (!request.type2.isEmpty())
        photoDpi = parseBoundedInt(request.type2, 0, largestDpi).value_or(0);
    if (!request.type3.isEmpty())
        qualitySelector = request.type3.toInt();
    return HandlerEnd::Finished;
}
