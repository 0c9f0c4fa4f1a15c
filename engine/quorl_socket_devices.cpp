#include "enginelog.h"
#include "logsafety.h"
#include "pairargument.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "replytags.h"

namespace {

const QString yuy2Name = QStringLiteral("YUY2");
const QString mjpgName = QStringLiteral("MJPG");

// The primary camera opens at the last entry of at least this size ...
constexpr int primaryBoundWidth = 2592;
constexpr int primaryBoundHeight = 1944;
// ... or, for a secondary-type camera in the primary slot, of at least this one.
constexpr int secondaryTypeBoundWidth = 640;
constexpr int secondaryTypeBoundHeight = 480;
// The secondary camera opens at the first entry of at most this size.
constexpr int secondaryMaxWidth = 1280;
constexpr int secondaryMaxHeight = 960;

struct Resolution
{
    int width = 0;
    int height = 0;
};

Resolution resolutionAt(QuorlDevice device, int subtype, int index)
{
    return {QuorlDevice_GetResolutionWidthEx(device, subtype, index),
            QuorlDevice_GetResolutionHeightEx(device, subtype, index)};
}

QString resolutionText(const Resolution &resolution)
{
    return QStringLiteral("%1 * %2").arg(resolution.width).arg(resolution.height);
}

int subtypeOfModel(const QString &model)
{
    return model == mjpgName ? QUORL_SUBTYPE_MJPG : QUORL_SUBTYPE_YUY2;
}

}  // namespace

struct quorl_socket::CameraDevices
{
    quorl_socket &engine;

    int openCamera(Side side, int index) const;
    int otherCameraIndex(const QString &name, int openIndex) const;
    bool changePrimary(const QString &value) const;
    void changeSecondary(const QString &value) const;
};

void quorl_socket::getPriModel(int index)
{
    ENGINE_LOG << index;
    // With no stored camera there is nothing to open.
    if (index < 0)
        return;
    closePriVideo();
    const int subtype = CameraDevices{*this}.openCamera(Side::Primary, index);
    if (subtype)
        getPriResolution(subtype);
    ENGINE_LOG << "getPriModel:done";
}

void quorl_socket::getSubModel(int index)
{
    ENGINE_LOG << index;
    if (index < 0)
        return;
    closeSubVideo();
    const int subtype = CameraDevices{*this}.openCamera(Side::Secondary, index);
    if (subtype)
        getSubResolution(subtype);
    ENGINE_LOG << "getSubModel:done";
}

// Opens the camera at index in the side's slot and replies its media types.
// Returns the media type to start with (MJPG when offered), 0 when there is none.
// A camera that cannot be opened is reported and leaves the slot empty, with no
// stored index, so that the page can try it again.
int quorl_socket::CameraDevices::openCamera(Side side, int index) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    const QString modelReply = QLatin1String(slot.tag) + QLatin1String(modelReplyTag);
    if (slot.device) {
        QuorlDevice_Release(slot.device);
        slot.device = nullptr;
    }
    slot.models.clear();
    slot.device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, index);
    if (!slot.device) {
        slot.devIndex = -1;
        slot.resolutions.clear();
        emit engine.s_sendPrintInfo(QLatin1String(slot.tag) + QStringLiteral("DevOpen_fail:")
                                    + engine.devNameMap.value(index));
        return 0;
    }
    slot.devIndex = index;

    const int offered = QuorlDevice_GetSubtype(slot.device);
    int subtype = 0;
    if (offered & QUORL_SUBTYPE_YUY2) {
        subtype = QUORL_SUBTYPE_YUY2;
        slot.models.append(yuy2Name);
        emit engine.s_sendPrintInfo(modelReply + yuy2Name);
    }
    if (offered & QUORL_SUBTYPE_MJPG) {
        subtype = QUORL_SUBTYPE_MJPG;
        slot.models.prepend(mjpgName);
        emit engine.s_sendPrintInfo(modelReply + mjpgName);
    }
    return subtype;
}

// Lists every resolution; opens the last one of at least the size bound, else the first.
void quorl_socket::getPriResolution(int subtype)
{
    ENGINE_LOG << subtype;
    if (!priDevice)
        return;
    priResolutionList.clear();
    const int count = QuorlDevice_GetResolutionCountEx(priDevice, subtype);
    const bool secondaryType = QuorlDevice_GetQuorlType(priDevice) == QUORL_DEVICE_TYPE_SECONDARY;
    const int boundWidth = secondaryType ? secondaryTypeBoundWidth : primaryBoundWidth;
    const int boundHeight = secondaryType ? secondaryTypeBoundHeight : primaryBoundHeight;
    const QString resolutionReply = QLatin1String(cameraSlot(Side::Primary).tag) + QLatin1String(resolutionReplyTag);
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        const Resolution resolution = resolutionAt(priDevice, subtype, i);
        const QString text = resolutionText(resolution);
        priResolutionList.append(text);
        emit s_sendPrintInfo(resolutionReply + text);
        if (resolution.width >= boundWidth && resolution.height >= boundHeight) {
            chosen = i;
            priDefaultResIndex = i;
        }
    }
    if (chosen >= 0)
        showPriVideo(subtype, chosen);
    else if (count > 0)
        showPriVideo(subtype, 0);
    ENGINE_LOG << "getPriResolution:done";
}

// Lists the resolutions up to the first that fits the secondary bound, and opens that one.
void quorl_socket::getSubResolution(int subtype)
{
    ENGINE_LOG << subtype;
    if (!subDevice)
        return;
    subResolutionList.clear();
    const int count = QuorlDevice_GetResolutionCountEx(subDevice, subtype);
    const QString resolutionReply = QLatin1String(cameraSlot(Side::Secondary).tag) + QLatin1String(resolutionReplyTag);
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        const Resolution resolution = resolutionAt(subDevice, subtype, i);
        const QString text = resolutionText(resolution);
        subResolutionList.append(text);
        emit s_sendPrintInfo(resolutionReply + text);
        if (resolution.width <= secondaryMaxWidth && resolution.height <= secondaryMaxHeight) {
            chosen = i;
            break;
        }
    }
    if (!subResolutionList.isEmpty())
        showSubVideo(subtype, chosen);
    ENGINE_LOG << "getSubResolution:done";
}

void quorl_socket::changeStatus(QString status)
{
    ENGINE_LOG << logSafeText(status);
    const QLatin1String primaryTag("primaryDev_:");
    const QLatin1String secondaryTag("subDev_:");
    QString text = status;
    if (text.contains(primaryTag)) {
        const QString value = text.mid(primaryTag.size());
        if (CameraDevices{*this}.changePrimary(value)) {
            ENGINE_LOG << logSafeText(status) + QStringLiteral(":done");
            return;
        }
        text = value;
    }
    if (text.contains(secondaryTag))
        CameraDevices{*this}.changeSecondary(text.mid(secondaryTag.size()));
    ENGINE_LOG << logSafeText(status) + QStringLiteral(":done");
}

// The first listed camera of that name that is not the one already open.
int quorl_socket::CameraDevices::otherCameraIndex(const QString &name, int openIndex) const
{
    for (auto camera = engine.devNameMap.cbegin(); camera != engine.devNameMap.cend(); ++camera) {
        if (camera.value() == name && camera.key() != openIndex)
            return camera.key();
    }
    return -1;
}

bool quorl_socket::CameraDevices::changePrimary(const QString &value) const
{
    const int camera = otherCameraIndex(value, engine.priDevIndex);
    if (camera >= 0) {
        engine.getPriModel(camera);
        return true;
    }
    if (engine.priModelList.contains(value)) {
        engine.getPriResolution(subtypeOfModel(value));
        return true;
    }
    if (engine.priResolutionList.contains(value)) {
        // The largest sizes all open the camera's default large resolution.
        const QSize asked = parsePairArgument(value).size();
        if (asked.width() >= primaryBoundWidth && asked.height() >= primaryBoundHeight)
            engine.showPriVideo(engine.priSubtype, engine.priDefaultResIndex);
        else
            engine.showPriVideo(engine.priSubtype, engine.priResolutionList.indexOf(value));
        return true;
    }
    return false;
}

void quorl_socket::CameraDevices::changeSecondary(const QString &value) const
{
    const int camera = otherCameraIndex(value, engine.subDevIndex);
    if (camera >= 0)
        engine.getSubModel(camera);
    else if (engine.subModelList.contains(value))
        engine.getSubResolution(subtypeOfModel(value));
    else if (engine.subResolutionList.contains(value))
        engine.showSubVideo(engine.subSubtype, engine.subResolutionList.indexOf(value));
}
