#include "enginelog.h"
#include "imagebase64.h"
#include "librarytext.h"
#include "logsafety.h"
#include "photonaming.h"
#include "quorl_socket.h"

namespace {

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

} // namespace

void quorl_socket::onHtmlPhotoBtnClicked(QString name)
{
    const QString logText = logSafeText(name);
    ENGINE_LOG << logText;
    if (name == QLatin1String("primaryDev_")) {
        if (!takeStill(priVideo, priView, priImage))
            return;
        if (delBkColorStill)
            QuorlImage_DelImageBackColor(priImage);
        // An empty text tells the page that the still could not be encoded.
        emit s_sendPriPhotoData(imageBase64(priImage, photoFlags));
    } else if (name == QLatin1String("subDev_")) {
        if (!takeStill(subVideo, subView, subImage))
            return;
        emit s_sendSubPhotoData(imageBase64(subImage, photoFlags));
    }
    ENGINE_LOG << logText + QStringLiteral(":done");
}

// Replaces the side's still by the video's current frame, with the still settings
// applied. False when there is no video or no frame.
bool quorl_socket::takeStill(QuorlVideo video, QuorlView view, QuorlImage &still)
{
    if (!video)
        return false;
    if (still)
        QuorlImage_Release(still);
    still = QuorlVideo_CreateImage(video, 0, view);
    if (!still)
        return false;
    applyStillSettings(still);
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
HandlerEnd quorl_socket::saveStill(QuorlImage still, QString *savedPath)
{
    if (!still)
        return HandlerEnd::ReturnedEarly;
    const QString path = photoPath(takePhotoBaseName());
    if (QuorlImage_Save(still, libraryText(path), photoFlags)) {
        emit s_sendPrintInfo(QStringLiteral("savePhoto_success:") + path);
        if (savedPath)
            *savedPath = path;
    } else {
        emit s_sendPrintInfo(QStringLiteral("savePhoto_fail!"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::savePhotoPriDev(const QString &)
{
    QString savedPath;
    const HandlerEnd end = saveStill(priImage, &savedPath);
    if (!savedPath.isEmpty())
        uploadSavedStill(savedPath);
    return end;
}

HandlerEnd quorl_socket::savePhotoSubDev(const QString &)
{
    return saveStill(subImage);
}

HandlerEnd quorl_socket::delBkColor(const QString &)
{
    if (priVideo) {
        delBkColorStill = true;
        emit s_sendPrintInfo(QStringLiteral("delbkcolor_success"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::delBkColorOff(const QString &)
{
    if (priVideo)
        delBkColorStill = false;
    return HandlerEnd::Finished;
}

// The values act on the next still; a DPI that is no number writes none.
HandlerEnd quorl_socket::setImageProperty(const CommandArgs &args)
{
    if (!args.type2.isEmpty())
        photoDpi = args.type2.toInt();
    if (!args.type3.isEmpty())
        qualitySelector = args.type3.toInt();
    return HandlerEnd::Finished;
}
