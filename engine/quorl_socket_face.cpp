#include "librarytext.h"
#include "ownedhandles.h"
#include "platformpaths.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "regularfile.h"
#include "vorlixlibrary.h"

#include "Vorlix.h"

#include <QDir>

#include <algorithm>

namespace {

constexpr int faceLibraryPassMark = 80;
constexpr int noComparison = -1;
constexpr int highestDegree = 100;
constexpr int facePassMark = 50;
// verifyFaceDetect shows the score raised by this much, before the cap.
constexpr int idPhotoAddition = 10;
// Where ZKIDROnline may have left the last card's photo, tried in this order.
const char *const zkidrOnlinePhotos[] = {"zp.jpg", "zp.bmp", "Temp.jpg"};

const QString imageFailed = QStringLiteral("get image failed! try again");

OwnedImage currentFrame(QuorlVideo video, QuorlView view)
{
    return OwnedImage(video ? QuorlVideo_CreateImage(video, 0, view) : nullptr);
}

OwnedImage imageFromBase64(const QString &base64)
{
    return OwnedImage(QuorlGlobal_CreateImageFromBase64(libraryText(base64), 0));
}

OwnedImage imageFromFile(const QString &path)
{
    if (!isSafeToOpen(path))
        return nullptr;
    return OwnedImage(QuorlGlobal_CreateImageFromFile(libraryText(QDir::toNativeSeparators(path)), 0));
}

// The first of ZKIDROnline's photo files the library can load.
OwnedImage zkidrOnlinePhoto()
{
    const QString folder = zkidrOnlinePhotoFolder();
    for (const char *name : zkidrOnlinePhotos) {
        if (OwnedImage photo = imageFromFile(folder + QLatin1Char('/') + QLatin1String(name)))
            return photo;
    }
    return nullptr;
}

}  // namespace

struct quorl_socket::FaceCompare
{
    // Compares and answers; true for the same person. -1 from the library is no comparison and is
    // never shown; otherwise the degree (score plus the addition) is capped at 100.
    static bool compareAndReply(quorl_socket &engine, QuorlImage reference, QuorlImage probe, int addition)
    {
        const int score = QuorlGlobal_DiscernFaceDetect(reference, probe);
        if (score == noComparison) {
            emit engine.s_sendPrintInfo(QStringLiteral("face Matching failed!"));
            return false;
        }
        const int degree = std::min(score + addition, highestDegree);
        const bool same = degree >= facePassMark;
        emit engine.s_sendPrintInfo(
            (same ? QStringLiteral("success! Similarity degree:") : QStringLiteral("fail! Similarity degree:"))
            + QString::number(degree));
        return same;
    }
};

// VLBaseImageMatching: two image files compared by the face library. A library that is missing,
// lacks a function or does not initialise is told once with "_initFail" and nothing follows:
// no template is made that could not be compared or given back.
HandlerEnd quorl_socket::vlBaseImageMatching(const Request &request)
{
    if (request.type2.isEmpty() || request.type3.isEmpty())
        return HandlerEnd::Finished;
    VorlixLibrary library;
    const auto initFaceMgr = library.resolve<VLInitFaceMgrFunction>("VLInitFaceMgr");
    const auto templateFromFile = library.resolve<VLGetFaceTemplFromFileFunction>("VLGetFaceTemplFromFile");
    const auto compareFaces = library.resolve<VLCompareFaceExFunction>("VLCompareFaceEx");
    const auto releaseString = library.resolve<VLReleaseStringFunction>("VLReleaseString");
    if (!library.isLoaded() || !initFaceMgr || !templateFromFile || !compareFaces || !releaseString || !initFaceMgr()) {
        emit s_sendPrintInfo(QStringLiteral("VLBaseImageMatching_initFail"));
        return HandlerEnd::Finished;
    }
    const QString firstPath = QDir::toNativeSeparators(request.type2);
    const QString secondPath = QDir::toNativeSeparators(request.type3);
    // A special file gives what a missing file gives: no template.
    char16_t *firstTemplate = isSafeToOpen(firstPath) ? templateFromFile(libraryText(firstPath)) : nullptr;
    char16_t *secondTemplate = isSafeToOpen(secondPath) ? templateFromFile(libraryText(secondPath)) : nullptr;
    const int score = compareFaces(firstTemplate, secondTemplate);
    emit s_sendPrintInfo((score >= faceLibraryPassMark ? QStringLiteral("VLBaseImageMatching_success:")
                                                       : QStringLiteral("VLBaseImageMatching_fail:"))
                         + QString::number(score));
    releaseString(firstTemplate);
    releaseString(secondTemplate);
    return HandlerEnd::Finished;
}

// verifyFaceDetect: the card's face photo against the secondary camera (the primary without one).
// The photo stays for another try after a failure and goes after a success, so the next check reads
// the card again. A layout image left by "getIdcardImage" is no face photo: the card is read anew.
HandlerEnd quorl_socket::verifyFaceDetect(const Request &)
{
    if (!subVideo && !priVideo)
        return HandlerEnd::Finished;
    if (!idCardImage || !idCardImageIsFacePhoto)
        readIdCardInfo();
    const OwnedImage frame = subVideo ? currentFrame(subVideo, subView) : currentFrame(priVideo, priView);
    if (!frame || !idCardImage || !idCardImageIsFacePhoto) {
        emit s_sendPrintInfo(imageFailed);
        return HandlerEnd::Finished;
    }
    if (FaceCompare::compareAndReply(*this, idCardImage, frame.get(), idPhotoAddition)) {
        QuorlImage_Release(idCardImage);
        idCardImage = nullptr;
    }
    return HandlerEnd::Finished;
}

// imageBase64Matching: a base64 image against the secondary camera, or against a second base64
// image (the camera is then not used).
HandlerEnd quorl_socket::imageBase64Matching(const Request &request)
{
    if (request.type2.isEmpty())
        return HandlerEnd::Finished;
    const OwnedImage reference = imageFromBase64(request.type2);
    if (!reference) {
        emit s_sendPrintInfo(imageFailed);
        return HandlerEnd::Finished;
    }
    const OwnedImage probe = request.type3.isEmpty() ? currentFrame(subVideo, subView) : imageFromBase64(request.type3);
    if (!probe) {
        emit s_sendPrintInfo(imageFailed);
        return HandlerEnd::Finished;
    }
    FaceCompare::compareAndReply(*this, reference.get(), probe.get(), 0);
    return HandlerEnd::Finished;
}

// ZKIDROnlineFace: the photo the outside ID-reader program saved (or a base64 image) against the
// secondary camera.
HandlerEnd quorl_socket::zkidrOnlineFace(const Request &request)
{
    const OwnedImage photo = request.type2.isEmpty() ? zkidrOnlinePhoto() : imageFromBase64(request.type2);
    if (!photo) {
        emit s_sendPrintInfo(request.type2.isEmpty() ? QStringLiteral("get idimage failed! try again") : imageFailed);
        return HandlerEnd::Finished;
    }
    const OwnedImage frame = currentFrame(subVideo, subView);
    if (!frame) {
        emit s_sendPrintInfo(imageFailed);
        return HandlerEnd::Finished;
    }
    FaceCompare::compareAndReply(*this, photo.get(), frame.get(), 0);
    return HandlerEnd::Finished;
}

// imageMatching: the stored primary and secondary images (kept), or two image files. A missing
// image or a file that cannot be loaded ends it without a reply.
HandlerEnd quorl_socket::imageMatching(const Request &request)
{
    if (request.type2.isEmpty() || request.type3.isEmpty()) {
        if (priImage && subImage)
            FaceCompare::compareAndReply(*this, priImage, subImage, 0);
        return HandlerEnd::Finished;
    }
    const OwnedImage first = imageFromFile(request.type2);
    const OwnedImage second = imageFromFile(request.type3);
    if (first && second)
        FaceCompare::compareAndReply(*this, first.get(), second.get(), 0);
    return HandlerEnd::Finished;
}
