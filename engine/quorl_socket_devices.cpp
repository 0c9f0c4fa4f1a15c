#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"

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

// "W * H" as the page sends it back; a part that is no number reads as 0.
Resolution parseResolution(const QString &text)
{
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return {text.trimmed().toInt(), 0};
    return {text.left(star).trimmed().toInt(), text.mid(star + 1).trimmed().toInt()};
}

int subtypeOfModel(const QString &model)
{
    return model == mjpgName ? QUORL_SUBTYPE_MJPG : QUORL_SUBTYPE_YUY2;
}

} // namespace

void quorl_socket::getPriModel(int index)
{
    ENGINE_LOG << index;
    // With no stored camera there is nothing to open.
    if (index < 0)
        return;
    closePriVideo();
    const int subtype = openCamera(Side::Primary, index);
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
    const int subtype = openCamera(Side::Secondary, index);
    if (subtype)
        getSubResolution(subtype);
    ENGINE_LOG << "getSubModel:done";
}

// Opens the camera at index in the side's slot and replies its media types.
// Returns the media type to start with (MJPG when offered), 0 when there is none.
// A camera that cannot be opened is reported and leaves the slot empty, with no
// stored index, so that the page can try it again.
int quorl_socket::openCamera(Side side, int index)
{
    const CameraSlot slot = cameraSlot(side);
    const QString tag = QLatin1String(slot.tag);
    if (slot.device) {
        QuorlDevice_Release(slot.device);
        slot.device = nullptr;
    }
    slot.models.clear();
    slot.device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, index);
    if (!slot.device) {
        slot.devIndex = -1;
        slot.resolutions.clear();
        emit s_sendPrintInfo(tag + QStringLiteral("DevOpen_fail:") + devNameMap.value(index));
        return 0;
    }
    slot.devIndex = index;

    const int offered = QuorlDevice_GetSubtype(slot.device);
    int subtype = 0;
    if (offered & QUORL_SUBTYPE_YUY2) {
        subtype = QUORL_SUBTYPE_YUY2;
        slot.models.append(yuy2Name);
        emit s_sendPrintInfo(tag + QStringLiteral("Model:") + yuy2Name);
    }
    if (offered & QUORL_SUBTYPE_MJPG) {
        subtype = QUORL_SUBTYPE_MJPG;
        slot.models.prepend(mjpgName);
        emit s_sendPrintInfo(tag + QStringLiteral("Model:") + mjpgName);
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
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        const Resolution resolution = resolutionAt(priDevice, subtype, i);
        const QString text = resolutionText(resolution);
        priResolutionList.append(text);
        emit s_sendPrintInfo(QStringLiteral("priResolution:") + text);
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
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        const Resolution resolution = resolutionAt(subDevice, subtype, i);
        const QString text = resolutionText(resolution);
        subResolutionList.append(text);
        emit s_sendPrintInfo(QStringLiteral("subResolution:") + text);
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
        if (changePrimary(value)) {
            ENGINE_LOG << logSafeText(status) + QStringLiteral(":done");
            return;
        }
        text = value;
    }
    if (text.contains(secondaryTag))
        changeSecondary(text.mid(secondaryTag.size()));
    ENGINE_LOG << logSafeText(status) + QStringLiteral(":done");
}

// The first listed camera of that name that is not the one already open.
int quorl_socket::otherCameraIndex(const QString &name, int openIndex) const
{
    for (auto camera = devNameMap.cbegin(); camera != devNameMap.cend(); ++camera) {
        if (camera.value() == name && camera.key() != openIndex)
            return camera.key();
    }
    return -1;
}

bool quorl_socket::changePrimary(const QString &value)
{
    const int camera = otherCameraIndex(value, priDevIndex);
    if (camera >= 0) {
        getPriModel(camera);
        return true;
    }
    if (priModelList.contains(value)) {
        getPriResolution(subtypeOfModel(value));
        return true;
    }
    if (priResolutionList.contains(value)) {
        // The largest sizes all open the camera's default large resolution.
        const Resolution asked = parseResolution(value);
        if (asked.width >= primaryBoundWidth && asked.height >= primaryBoundHeight)
            showPriVideo(priSubtype, priDefaultResIndex);
        else
            showPriVideo(priSubtype, priResolutionList.indexOf(value));
        return true;
    }
    return false;
}

void quorl_socket::changeSecondary(const QString &value)
{
    const int camera = otherCameraIndex(value, subDevIndex);
    if (camera >= 0)
        getSubModel(camera);
    else if (subModelList.contains(value))
        getSubResolution(subtypeOfModel(value));
    else if (subResolutionList.contains(value))
        showSubVideo(subSubtype, subResolutionList.indexOf(value));
}
