#include "librarytext.h"
#include "quorl_socket.h"
#include "vorlixlibrary.h"

#include "Vorlix.h"

#include <QDir>

namespace {

constexpr int faceLibraryPassMark = 80;

}  // namespace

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
    char16_t *firstTemplate = templateFromFile(libraryText(firstPath));
    char16_t *secondTemplate = templateFromFile(libraryText(secondPath));
    const int score = compareFaces(firstTemplate, secondTemplate);
    emit s_sendPrintInfo((score >= faceLibraryPassMark ? QStringLiteral("VLBaseImageMatching_success:")
                                                       : QStringLiteral("VLBaseImageMatching_fail:"))
                         + QString::number(score));
    releaseString(firstTemplate);
    releaseString(secondTemplate);
    return HandlerEnd::Finished;
}
