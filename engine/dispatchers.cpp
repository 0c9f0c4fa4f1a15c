/*
 * Turns text requests from the page into calls of member handlers through two static tables. Both
 * entry points log the request in its log-safe form, flip the toggle kept under its name and run
 * the handler of the first matching row. The handler's HandlerEnd then decides whether the ":done"
 * line follows.
 */
#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"

namespace {

const char versionReply[] = "currentVersion:v20181106qz";

} // namespace

// The first request under a name stores false and later ones invert it: false, true, false.
// pageClosing and on_timerout clear the map, after which a name starts at false again.
void quorl_socket::flipToggle(const QString &name)
{
    const auto flag = toggleMap.find(name);
    if (flag == toggleMap.end())
        toggleMap.insert(name, false);
    else
        *flag = !*flag;
}

void quorl_socket::getActionType(QString str)
{
    // Built once, so that the entry and exit lines carry the same masked text while the handler
    // gets the request as it came.
    const QString logText = logSafeText(str);
    ENGINE_LOG << logText;
    // Flipped before the dispatch: pageClosing then also clears the entry just made for
    // "closeSignal", and names without a row get an entry too.
    flipToggle(str);

    // Equals rows need the whole text, so "setdeskew" does not catch "setdeskewOff". The one
    // Contains row takes any request with "setScanSize" in it, whatever stands around it. The
    // three switchVideoFilter rows share a handler, which is given the request text.
    static const DispatchRow<ActionHandler> actions[] = {
        {"closeSignal", MatchKind::Equals, &quorl_socket::pageClosing},
        {"closePriVideo", MatchKind::Equals, &quorl_socket::closePriVideoAction},
        {"closeSubVideo", MatchKind::Equals, &quorl_socket::closeSubVideoAction},
        {"savePhotoPriDev", MatchKind::Equals, &quorl_socket::savePhotoPriDev},
        {"savePhotoSubDev", MatchKind::Equals, &quorl_socket::savePhotoSubDev},
        {"setdeskew", MatchKind::Equals, &quorl_socket::setDeskew},
        {"setdeskewOff", MatchKind::Equals, &quorl_socket::setDeskewOff},
        {"startDetectFaceScan", MatchKind::Equals, &quorl_socket::startDetectFaceScan},
        {"stopDetectFaceScan", MatchKind::Equals, &quorl_socket::stopDetectFaceScan},
        {"startLive", MatchKind::Equals, &quorl_socket::startLive},
        {"stopLive", MatchKind::Equals, &quorl_socket::stopLive},
        {"changeToA4", MatchKind::Equals, &quorl_socket::changeToA4},
        {"changeToA3", MatchKind::Equals, &quorl_socket::changeToA3},
        {"startUploadVideoPri", MatchKind::Equals, &quorl_socket::startUploadVideoPri},
        {"startUploadVideoSub", MatchKind::Equals, &quorl_socket::startUploadVideoSub},
        {"stopPriRecord", MatchKind::Equals, &quorl_socket::stopPriRecord},
        {"stopSubRecord", MatchKind::Equals, &quorl_socket::stopSubRecord},
        {"uploadImagefiles", MatchKind::Equals, &quorl_socket::uploadImagefilesAction},
        {"setScanSize", MatchKind::Contains, &quorl_socket::setScanSize},
        {"rotateLeft", MatchKind::Equals, &quorl_socket::rotateLeft},
        {"rotateRight", MatchKind::Equals, &quorl_socket::rotateRight},
        {"showProperty", MatchKind::Equals, &quorl_socket::showProperty},
        {"setgray", MatchKind::Equals, &quorl_socket::switchVideoFilter},
        {"setthreshold", MatchKind::Equals, &quorl_socket::switchVideoFilter},
        {"delbkcolor", MatchKind::Equals, &quorl_socket::delBkColor},
        {"delbkcolorOff", MatchKind::Equals, &quorl_socket::delBkColorOff},
        {"setreverse", MatchKind::Equals, &quorl_socket::switchVideoFilter},
        {"getVersion", MatchKind::Equals, &quorl_socket::replyVersion},
    };
    if (const DispatchRow<ActionHandler> *row = findDispatchRow(actions, str)) {
        if ((this->*row->handler)(str) == HandlerEnd::ReturnedEarly)
            return;
    }
    ENGINE_LOG << logText + QStringLiteral(":done");
}

void quorl_socket::getFunctionTypes(QString type, QString type2, QString type3, QString type4)
{
    // Each part is made safe by itself: a base64 argument shrinks to its length while the command
    // name beside it stays readable.
    const QString logText = logSafeText(type) + QLatin1Char(';') + logSafeText(type2) + QLatin1Char(';')
                            + logSafeText(type3) + QLatin1Char(';') + logSafeText(type4);
    ENGINE_LOG << logText;
    flipToggle(type);
    // An empty command has flipped the toggle of the empty name by now, and leaves with its entry
    // line only.
    if (type.isEmpty())
        return;

    // A row without a handler is matched and has no effect.
    static const DispatchRow<CommandHandler> commands[] = {
        {"setScanSizePri", MatchKind::Equals, &quorl_socket::setScanSizePri},
        {"setScanSizeSub", MatchKind::Equals, &quorl_socket::setScanSizeSub},
        {"DoubleRecording", MatchKind::Equals, &quorl_socket::doubleRecording},
        {"priRecord", MatchKind::Equals, &quorl_socket::priRecord},
        {"subRecord", MatchKind::Equals, &quorl_socket::subRecord},
        {"uploadVideofiles", MatchKind::Equals, nullptr},
        {"setImageProperty", MatchKind::Equals, &quorl_socket::setImageProperty},
        {"setCameraControl", MatchKind::Equals, &quorl_socket::setCameraControl},
        {"httpUpload", MatchKind::Equals, &quorl_socket::httpUpload},
        {"ftpUpload", MatchKind::Equals, &quorl_socket::ftpUpload},
        {"createFTPDir", MatchKind::Equals, &quorl_socket::createFTPDir},
    };
    const DispatchRow<CommandHandler> *row = findDispatchRow(commands, type);
    // The handler is tested too, because "uploadVideofiles" has a null one, and calling through a
    // null member pointer is undefined. Such a row, like an unknown command, goes straight to the
    // ":done" line.
    if (row && row->handler) {
        if ((this->*row->handler)(CommandArgs{type, type2, type3, type4}) == HandlerEnd::ReturnedEarly)
            return;
    }
    ENGINE_LOG << logText + QStringLiteral(":done");
}

HandlerEnd quorl_socket::replyVersion(const QString &)
{
    emit s_sendPrintInfo(QString::fromLatin1(versionReply));
    return HandlerEnd::Finished;
}
