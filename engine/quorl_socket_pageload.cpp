#include "enginelog.h"
#include "logsafety.h"
#include "quorl_socket.h"
#include "ui_quorl_socket.h"

#include <QThread>
#include <QTimer>

namespace {

constexpr int noCameraWaitMs = 100;
constexpr int primaryReplayWaitMs = 500;
constexpr int twoReplayWaitMs = 200;

const QString videoDeviceMark = QStringLiteral("视频设备");
const QString infraredMark = QStringLiteral("IR");

// Cameras that call themselves "视频设备" are shown by their type; others keep their name.
QString displayName(int index)
{
    const QString friendlyName = QString::fromUtf16(QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, index));
    if (!friendlyName.contains(videoDeviceMark))
        return friendlyName;
    switch (QuorlGlobal_GetQuorlType(QUORL_DEVICE_CLASS_VIDEO, index)) {
    case QUORL_DEVICE_TYPE_PRIMARY:
        return QStringLiteral("视频设备1");
    case QUORL_DEVICE_TYPE_SECONDARY:
        return QStringLiteral("视频设备2");
    case QUORL_DEVICE_TYPE_INFRARED:
    case QUORL_DEVICE_TYPE_INFRARED_2:
        return QStringLiteral("视频设备IR");
    default:
        return friendlyName;
    }
}

} // namespace

void quorl_socket::htmlLoaded(QString mode)
{
    htmlMode = mode;
    const QByteArray stars(58, '*');
    qDebug() << stars.constData();
    qDebug() << stars.constData();
    ENGINE_LOG << logSafeText(mode);

    if (!devsInited)
        devsInited = QuorlGlobal_InitDevs(0, this) != 0;
    if (devsInited) {
        closeTimer->stop();
        const int count = QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO);
        if (count == 0) {
            emit s_sendPrintInfo(QStringLiteral("No equipment found!"));
            on_timerout();
            QThread::msleep(noCameraWaitMs);
            return;
        }
        initFaceDetectForPage(mode);
        createCameraViews();
        QuorlGlobal_VideoCapInit();

        bool opened = switchSingleModeCamera(mode);
        opened = listNewCameras(mode, count) || opened;
        if (mode.contains(QLatin1String("one")) || mode.contains(QLatin1String("single_")))
            replaySingleLayout(opened);
        if (mode.contains(QLatin1String("two")))
            replayTwoLayout(opened);
    }
    ENGINE_LOG << logSafeText(mode) + QStringLiteral(":done");
}

void quorl_socket::initFaceDetectForPage(const QString &mode)
{
    if (!mode.contains(QLatin1String("faceDetect")))
        return;
    if (!faceDetectInited)
        faceDetectInited = QuorlGlobal_InitFaceDetect() != 0;
    emit s_sendPrintInfo(faceDetectInited ? QStringLiteral("InitFaceDetect_success!")
                                          : QStringLiteral("InitFaceDetect_fail!"));
}

// Views are kept until the close-timer release.
void quorl_socket::createCameraViews()
{
    if (!priView)
        priView = QuorlGlobal_CreateView(ui->wgt_pri->winId(), 0, 0);
    if (!subView)
        subView = QuorlGlobal_CreateView(ui->wgt_sub->winId(), 0, 0);
}

// A reload in a single-camera mode puts the camera of the asked type into the
// primary slot. Returns whether it switched; a camera of the right type that is
// already open is left to the replay, as in the other modes.
bool quorl_socket::switchSingleModeCamera(const QString &mode)
{
    if (!mode.contains(QLatin1String("single")) || devNameList.isEmpty())
        return false;
    QString name;
    if (mode.contains(QLatin1String("_pri"))) {
        if (priDevice && QuorlDevice_GetQuorlType(priDevice) == QUORL_DEVICE_TYPE_PRIMARY)
            return false;
        name = devNameList.first();
    } else if (mode.contains(QLatin1String("_sub"))) {
        if (priDevice && QuorlDevice_GetQuorlType(priDevice) == QUORL_DEVICE_TYPE_SECONDARY)
            return false;
        name = devNameList.last();
    } else {
        return false;
    }
    replyEach(QStringLiteral("priDevName:"), devNameList);
    changeStatus(QStringLiteral("primaryDev_:") + name);
    return true;
}

// Lists the cameras not yet listed and opens them as the layout mode asks.
// Returns whether any new camera was found.
bool quorl_socket::listNewCameras(const QString &mode, int count)
{
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const QString name = displayName(i);
        if (devNameList.contains(name))
            continue;
        if (name.contains(infraredMark)) {
            irDevIndex = i;
            continue;
        }
        found = true;
        const QString priName = QStringLiteral("priDevName:") + name;
        switch (QuorlGlobal_GetQuorlType(QUORL_DEVICE_CLASS_VIDEO, i)) {
        case QUORL_DEVICE_TYPE_PRIMARY:
            devNameList.prepend(name);
            devNameMap.insert(i, name);
            if (mode.contains(QLatin1String("single_pri"))) {
                getPriModel(i);
                emit s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String("single_sub"))) {
                emit s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String("one")) || mode.contains(QLatin1String("two"))) {
                getPriModel(i);
                emit s_sendPrintInfo(priName);
            }
            break;
        case QUORL_DEVICE_TYPE_SECONDARY:
            devNameList.append(name);
            devNameMap.insert(i, name);
            if (mode.contains(QLatin1String("single_pri"))) {
                emit s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String("single_sub"))) {
                getPriModel(i);
                emit s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String("one"))) {
                emit s_sendPrintInfo(priName);
                if (count == 1)
                    getPriModel(i);
            } else if (mode.contains(QLatin1String("two"))) {
                getSubModel(i);
                emit s_sendPrintInfo(QStringLiteral("subDevName:") + name);
            }
            break;
        default:
            break;
        }
    }
    return found;
}

// A page loading while the primary camera is still open learns what the page before it knew.
void quorl_socket::replaySingleLayout(bool opened)
{
    if (!priDevice && !priVideo) {
        QThread::msleep(primaryReplayWaitMs);
        replyEach(QStringLiteral("priDevName:"), devNameList);
        getPriModel(priDevIndex);
    } else if (priDevice && priVideo && !opened) {
        replyEach(QStringLiteral("priDevName:"), devNameList);
        replyLists(Side::Primary);
    }
}

void quorl_socket::replayTwoLayout(bool opened)
{
    replayTwoLayoutSide(Side::Primary, opened);
    if (devNameList.size() >= 2)
        replayTwoLayoutSide(Side::Secondary, opened);
}

// The stored index names the camera: the list's order is its display order, not the library's.
void quorl_socket::replayTwoLayoutSide(Side side, bool opened)
{
    const CameraSlot slot = cameraSlot(side);
    const QString nameReply = QLatin1String(slot.tag) + QStringLiteral("DevName:") + devNameMap.value(slot.devIndex);
    const bool named = devNameMap.contains(slot.devIndex);
    if (!slot.device && !slot.video) {
        QThread::msleep(twoReplayWaitMs);
        if (!named)
            return;
        emit s_sendPrintInfo(nameReply);
        if (side == Side::Primary)
            getPriModel(slot.devIndex);
        else
            getSubModel(slot.devIndex);
    } else if (slot.device && slot.video && !opened) {
        if (named)
            emit s_sendPrintInfo(nameReply);
        replyLists(side);
    }
}

void quorl_socket::replyLists(Side side)
{
    const CameraSlot slot = cameraSlot(side);
    const QString tag = QLatin1String(slot.tag);
    replyEach(tag + QStringLiteral("Model:"), slot.models);
    replyEach(tag + QStringLiteral("Resolution:"), slot.resolutions);
}

void quorl_socket::replyEach(const QString &tag, const QStringList &entries)
{
    for (const QString &entry : entries)
        emit s_sendPrintInfo(tag + entry);
}
