/*
 * Turns the text requests a page sends into calls on quorl_socket's handlers. getActionType takes
 * a bare name, getFunctionTypes a name with three arguments, and each looks the name up in its own
 * constant table. A matched row gives the handler and the camera side, so one handler can serve
 * both cameras. The name's flag in toggleMap is updated first, then the handler runs with a
 * Request holding the texts and the side. The HandlerEnd it returns decides only whether the
 * closing ":done" line is logged.
 */
#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"
#include "replytags.h"

namespace {

// Sent to the page whole, prefix included, so a page that parses the reply depends on the part
// before the colon too.
const char versionReply[] = "currentVersion:v20181106qz";

// Whether the table has an Equals row for the name: the engine's own requests must find theirs.
template <typename Row, std::size_t N>
constexpr bool hasEqualsRow(const Row (&table)[N], const char *name)
{
    // Being constexpr, the search runs inside the static_asserts below, so a missing row stops the
    // build instead of leaving a request without effect at run time.
    for (const Row &row : table) {
        // The names are C strings, so they are compared by content; == would compare addresses. A
        // Contains row does not count, even one with the same name.
        if (row.match == MatchKind::Equals && textEquals(row.name, name))
            return true;
    }
    return false;
}

}  // namespace

// Flag handling shared by both entry points. It holds nothing but the reference, so each call
// builds a temporary one; the flags themselves live in the engine and last from one request to the
// next.
struct quorl_socket::Dispatch
{
    quorl_socket &engine;

    // Absent, the name's flag is stored as false; present, it is inverted. Only
    // names of Equals rows have a flag: no handler reads any other, and a page
    // could otherwise grow the map with every distinct text it sends.
    void flipToggle(const QString &name, const DispatchRow *row) const
    {
        if (!row || row->match != MatchKind::Equals)
            return;
        // The same name sent three times gives false, true, false: the first request inserts
        // false, and later ones invert the stored value in place through the iterator.
        const auto flag = engine.toggleMap.find(name);
        if (flag == engine.toggleMap.end())
            engine.toggleMap.insert(name, false);
        else
            *flag = !*flag;
    }
};

// The tables list every name the page may send, in the order they are tested.
// Order matters only for the Contains rows; the static_asserts check that no row
// is hidden by an earlier one.
void quorl_socket::getActionType(QString str)
{
    // Made once and used for both log lines, so the opening and ":done" entries of a request carry
    // the same text.
    const QString logText = logSafeText(str);
    ENGINE_LOG_ITEM(logText);

    // Rows that name no side keep DispatchRow's default. Several names may share a handler, as
    // "setgray", "setthreshold" and "setreverse" do; the handler can tell them apart by the
    // request text, which is passed on. "setdeskew" and "setdeskewOff" do not clash, because
    // Equals rows need the whole text to match.
    static constexpr DispatchRow actions[] = {
        {"closeSignal", MatchKind::Equals, &quorl_socket::pageClosing},
        {"closePriVideo", MatchKind::Equals, &quorl_socket::closeVideoAction, Side::Primary},
        {"closeSubVideo", MatchKind::Equals, &quorl_socket::closeVideoAction, Side::Secondary},
        {"savePhotoPriDev", MatchKind::Equals, &quorl_socket::savePhoto, Side::Primary},
        {"savePhotoSubDev", MatchKind::Equals, &quorl_socket::savePhoto, Side::Secondary},
        {"setdeskew", MatchKind::Equals, &quorl_socket::setDeskew},
        {"setdeskewOff", MatchKind::Equals, &quorl_socket::setDeskewOff},
        {"startDetectFaceScan", MatchKind::Equals, &quorl_socket::startDetectFaceScan},
        {"stopDetectFaceScan", MatchKind::Equals, &quorl_socket::stopDetectFaceScan},
        {"startLive", MatchKind::Equals, &quorl_socket::startLive},
        {"stopLive", MatchKind::Equals, &quorl_socket::stopLive},
        {"changeToA4", MatchKind::Equals, &quorl_socket::changeToA4},
        {"changeToA3", MatchKind::Equals, &quorl_socket::changeToA3},
        {"startHidDev", MatchKind::Equals, &quorl_socket::startHidDev},
        {"stopHidDev", MatchKind::Equals, &quorl_socket::stopHidDev},
        {"imageBothBlend", MatchKind::Equals, &quorl_socket::imageBothBlend},
        {"imageBlend", MatchKind::Equals, &quorl_socket::imageBlend},
        {"startUploadVideoPri", MatchKind::Equals, &quorl_socket::startUploadVideo, Side::Primary},
        {"startUploadVideoSub", MatchKind::Equals, &quorl_socket::startUploadVideo, Side::Secondary},
        {"stopPriRecord", MatchKind::Equals, &quorl_socket::stopRecord, Side::Primary},
        {"stopSubRecord", MatchKind::Equals, &quorl_socket::stopRecord, Side::Secondary},
        {"uploadImagefiles", MatchKind::Equals, &quorl_socket::startStillUploads},
        {"startIDCard", MatchKind::Equals, &quorl_socket::startIdCard},
        {"stopIDCard", MatchKind::Equals, &quorl_socket::stopIdCard},
        {"singleReadIDCard", MatchKind::Equals, &quorl_socket::singleReadIdCard},
        {"singleReadIDCard2", MatchKind::Equals, &quorl_socket::singleReadIdCard2},
        {"DetectFaceLive", MatchKind::Equals, &quorl_socket::detectFaceLive},
        {"verifyFaceDetect", MatchKind::Equals, &quorl_socket::verifyFaceDetect},
        {"SetMoveDetec", MatchKind::Equals, &quorl_socket::setMoveDetect},
        {"SetMoveDetecOff", MatchKind::Equals, &quorl_socket::setMoveDetectOff},
        {"showPingjiaWgt", MatchKind::Contains, &quorl_socket::showPingjiaWgt},
        {"hidePingjiaWgt", MatchKind::Contains, &quorl_socket::hidePingjiaWgt},
        {"setScanSize", MatchKind::Contains, &quorl_socket::setScanSize},
        {"singleReadBarcode", MatchKind::Equals, &quorl_socket::singleReadBarcode},
        {"discernOcr", MatchKind::Equals, &quorl_socket::discernOcr},
        {"InitBiokey", MatchKind::Equals, &quorl_socket::initBiokey},
        {"DeinitBiokey", MatchKind::Equals, &quorl_socket::deinitBiokey},
        {"GetBiokeyFeature", MatchKind::Equals, &quorl_socket::getBiokeyFeature},
        {"StopBiokeyFeature", MatchKind::Equals, &quorl_socket::stopBiokeyFeature},
        {"GetBiokeyTemplate", MatchKind::Equals, &quorl_socket::getBiokeyTemplate},
        {"StopBiokeyTemplate", MatchKind::Equals, &quorl_socket::stopBiokeyTemplate},
        {"BiokeyVerify", MatchKind::Equals, &quorl_socket::biokeyVerify},
        {"StartICCard", MatchKind::Equals, &quorl_socket::startIcCard},
        {"StopICCard", MatchKind::Equals, &quorl_socket::stopIcCard},
        {"singleReadICCard", MatchKind::Equals, &quorl_socket::singleReadIcCard},
        {"StartMagCard", MatchKind::Equals, &quorl_socket::startMagCard},
        {"StopMagCard", MatchKind::Equals, &quorl_socket::stopMagCard},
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
    // An Equals row "setScanSizePri" placed after the Contains row "setScanSize" would be such a
    // hidden row: the earlier one would take its text first.
    static_assert(everyRowReachable(actions), "an action row is hidden by an earlier row");
    // These names come from constants shared with the code that sends them. Renaming a row without
    // its constant, or turning it into a Contains row, fails here.
    static_assert(hasEqualsRow(actions, closePageAction) && hasEqualsRow(actions, savePriStillAction)
                      && hasEqualsRow(actions, startPriOrderAction) && hasEqualsRow(actions, stopPriRecordAction)
                      && hasEqualsRow(actions, uploadStillsAction),
                  "an action the engine sends itself has no row");

    const DispatchRow *row = findDispatchRow(actions, str);
    // Must come before the handler call, so that a handler reading its flag sees the value for
    // this request and not the previous one. An unmatched name gives a null row, which flipToggle
    // ignores.
    Dispatch{*this}.flipToggle(str, row);
    if (row && row->handler) {
        // The handler gets the full text, not the row's name, so after a Contains match it can
        // still read whatever surrounds the name. The three argument fields are empty on this
        // path. ReturnedEarly skips the ":done" line, as on the first press of "imageBlend".
        if ((this->*row->handler)(Request{str, {}, {}, {}, row->side}) == HandlerEnd::ReturnedEarly)
            return;
    }
    // Also reached when no row matched, so ":done" in the log does not prove that a handler ran.
    ENGINE_LOG_ITEM(logText + QStringLiteral(":done"));
}

void quorl_socket::getFunctionTypes(QString type, QString type2, QString type3, QString type4)
{
    // All four texts go through logSafeText one by one, and the semicolons are added afterwards as
    // separators.
    const QString logText = logSafeText(type) + QLatin1Char(';') + logSafeText(type2) + QLatin1Char(';')
                            + logSafeText(type3) + QLatin1Char(';') + logSafeText(type4);
    ENGINE_LOG_ITEM(logText);
    // An empty name ends here after the opening log line: no lookup, no flag and no ":done".
    if (type.isEmpty())
        return;

    // "uploadVideofiles" is matched and has no effect by design.
    static constexpr DispatchRow commands[] = {
        {"getIdcardImage", MatchKind::Equals, &quorl_socket::getIdcardImage},
        {"enablePriDate", MatchKind::Equals, &quorl_socket::switchSideDate, Side::Primary},
        {"enableSubDate", MatchKind::Equals, &quorl_socket::switchSideDate, Side::Secondary},
        {"enablePriWord", MatchKind::Equals, &quorl_socket::switchSideWord, Side::Primary},
        {"enableSubWord", MatchKind::Equals, &quorl_socket::switchSideWord, Side::Secondary},
        {"setTextPhotoPriDev", MatchKind::Equals, &quorl_socket::setTextPhoto, Side::Primary},
        {"setTextPhotoSubDev", MatchKind::Equals, &quorl_socket::setTextPhoto, Side::Secondary},
        {"showPingjiaWgtType", MatchKind::Contains, &quorl_socket::showPingjiaWgt},
        {"showNaturalsign1Wgt", MatchKind::Equals, &quorl_socket::showSignature},
        {"setScanSizePri", MatchKind::Equals, &quorl_socket::setScanSizePri},
        {"setScanSizeSub", MatchKind::Equals, &quorl_socket::setScanSizeSub},
        {"liftSizeBlend", MatchKind::Equals, &quorl_socket::liftSizeBlend},
        {"imageWhiten", MatchKind::Equals, &quorl_socket::imageWhiten},
        {"DoubleRecording", MatchKind::Equals, &quorl_socket::doubleRecording},
        {"priRecord", MatchKind::Equals, &quorl_socket::startRecording, Side::Primary},
        {"subRecord", MatchKind::Equals, &quorl_socket::startRecording, Side::Secondary},
        {"VLBaseOCR", MatchKind::Equals, &quorl_socket::recogniseImageFile},
        {"uploadVideofiles", MatchKind::Equals, nullptr},
        {"setFontProperty", MatchKind::Equals, &quorl_socket::setFontProperty},
        {"setImageProperty", MatchKind::Equals, &quorl_socket::setImageProperty},
        {"getFileBase64", MatchKind::Equals, &quorl_socket::getFileBase64},
        {"deleteFile", MatchKind::Equals, &quorl_socket::deleteFile},
        {"BookFlat", MatchKind::Equals, &quorl_socket::bookFlat},
        {"sendPDFImgPath", MatchKind::Equals, &quorl_socket::sendPdfImagePath},
        {"composePDF", MatchKind::Equals, &quorl_socket::composePdf},
        {"DiscernOCRTempl", MatchKind::Equals, &quorl_socket::discernOcrTemplate},
        {"imageBase64Matching", MatchKind::Equals, &quorl_socket::imageBase64Matching},
        {"ZKIDROnlineFace", MatchKind::Equals, &quorl_socket::zkidrOnlineFace},
        {"VLBaseImageMatching", MatchKind::Equals, &quorl_socket::vlBaseImageMatching},
        {"imageMatching", MatchKind::Equals, &quorl_socket::imageMatching},
        {"enableWord", MatchKind::Equals, &quorl_socket::switchBothWords},
        {"enableDate", MatchKind::Equals, &quorl_socket::switchBothDates},
        {"setCameraControl", MatchKind::Equals, &quorl_socket::setCameraControl},
        {"httpUpload", MatchKind::Equals, &quorl_socket::httpUpload},
        {"ftpUpload", MatchKind::Equals, &quorl_socket::ftpUpload},
        {"createFTPDir", MatchKind::Equals, &quorl_socket::createFTPDir},
    };
    static_assert(everyRowReachable(commands), "a command row is hidden by an earlier row");
    // The recording commands are looked up in this table, not in the actions, so their constants
    // are checked against it.
    static_assert(hasEqualsRow(commands, priRecordCommand) && hasEqualsRow(commands, subRecordCommand),
                  "a command the engine sends itself has no row");

    const DispatchRow *row = findDispatchRow(commands, type);
    Dispatch{*this}.flipToggle(type, row);
    // The null handler of "uploadVideofiles" stops here. The name still has its flag flipped above
    // and its ":done" logged below, as it is an Equals row.
    if (row && row->handler) {
        // Unlike an action, a command hands its three arguments on as they came; checking them for
        // empty or malformed text is left to the handler, as bookFlat does with its paths.
        if ((this->*row->handler)(Request{type, type2, type3, type4, row->side}) == HandlerEnd::ReturnedEarly)
            return;
    }
    ENGINE_LOG_ITEM(logText + QStringLiteral(":done"));
}

// Needs nothing from the request, so the parameter stays unnamed; it is there because the table's
// handlers share one signature. Finished lets getActionType log ":done".
HandlerEnd quorl_socket::replyVersion(const Request &)
{
    emit s_sendPrintInfo(QString::fromLatin1(versionReply));
    return HandlerEnd::Finished;
}
