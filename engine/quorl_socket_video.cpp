#include "customthread.h"
#include "enginelog.h"
#include "quorl_socket.h"
#include "ui_quorl_socket.h"
#include "viewtexts.h"

#include <QThread>

namespace {

constexpr int closeWaitMs = 100;
constexpr int deskewWaitMs = 100;
constexpr int irMaxWidth = 1280;
constexpr int irMaxHeight = 960;
constexpr int liveFaceResult = 1;
// The library's own options of a new video, passed as they are.
constexpr int videoOption1 = 0;
constexpr int videoOption2 = 0;
constexpr int videoOption3 = 2;

void QUORL_CALL videoArrived(QuorlVideo, int, void *)
{
}

// Comes on a library thread; the reply reaches the page queued through the GUI thread.
void QUORL_CALL livenessResult(int result, void *user)
{
    if (result == liveFaceResult)
        emit static_cast<quorl_socket *>(user)->s_sendPrintInfo(QStringLiteral("liveCallback_success!"));
}

} // namespace

quorl_socket::CameraSlot quorl_socket::cameraSlot(Side side)
{
    if (side == Side::Primary)
        return {priDevice, priVideo, priView, priThread, priVideoCap, priModelList, priResolutionList,
                priDevIndex, priSubtype, "pri", "stopPriRecord"};
    return {subDevice, subVideo, subView, subThread, subVideoCap, subModelList, subResolutionList,
            subDevIndex, subSubtype, "sub", "stopSubRecord"};
}

void quorl_socket::showPriVideo(int subtype, int resolutionIndex)
{
    ENGINE_LOG << subtype << resolutionIndex;
    if (!openVideo(Side::Primary, subtype, resolutionIndex, videoArrived, this))
        return;
    if (priRecordPending)
        getFunctionTypes(QStringLiteral("priRecord"), priRecordPath, QStringLiteral("-1"), QString());
    if (deskewPending) {
        deskewPending = false;
        QThread::msleep(deskewWaitMs);
        QuorlVideo_EnableDeskew(priVideo, 0);
        emit s_sendPrintInfo(QStringLiteral("setdeskew_success"));
    }
    sendPriVideoData();
    ENGINE_LOG << "showPriVideo:done";
}

void quorl_socket::showSubVideo(int subtype, int resolutionIndex)
{
    ENGINE_LOG << subtype << resolutionIndex;
    if (!openVideo(Side::Secondary, subtype, resolutionIndex, nullptr, nullptr))
        return;
    sendSubVideoData();
    if (subRecordPending)
        getFunctionTypes(QStringLiteral("subRecord"), subRecordPath, QStringLiteral("-1"), QString());
    ENGINE_LOG << "showSubVideo:done";
}

// Replaces the side's video with a new one bound to its view. Returns whether the
// video is open and shown.
bool quorl_socket::openVideo(Side side, int subtype, int resolutionIndex, QuorlVideoCallback arrival,
                             void *arrivalUser)
{
    closeVideo(side);
    const CameraSlot slot = cameraSlot(side);
    if (!slot.device)
        return false;
    slot.video = QuorlDevice_CreateVideo(slot.device, resolutionIndex, subtype, arrival, arrivalUser, videoOption1,
                                         this, videoOption2, videoOption3);
    if (!slot.video)
        return false;
    QuorlView_SetText(slot.view, videoOpeningText, viewTextColour);
    if (!QuorlView_SelectVideo(slot.view, slot.video, 0, this)) {
        emit s_sendPrintInfo(QStringLiteral("create video failed!"));
        return false;
    }
    slot.subtype = subtype;
    QuorlView_SetState(slot.view, QUORL_VIEW_STATE_VIDEO);
    return true;
}

void quorl_socket::closePriVideo()
{
    closeVideo(Side::Primary);
}

void quorl_socket::closeSubVideo()
{
    closeVideo(Side::Secondary);
}

// Stops the side's recording and preview, then releases its video once the preview has let go of it.
void quorl_socket::closeVideo(Side side, const char16_t *closingText)
{
    const CameraSlot slot = cameraSlot(side);
    stopSideRecording(slot);
    stopPreview(slot.thread);
    releaseVideo(slot.video, slot.view, closingText);
}

void quorl_socket::stopSideRecording(const CameraSlot &slot)
{
    if (!slot.capture)
        return;
    stopRecording(slot.capture);
    if (!slot.capture)
        emit s_sendPrintInfo(QLatin1String(slot.stopRecordReply));
}

void quorl_socket::closeIRVideo()
{
    releaseVideo(irVideo, irView, nullptr);
}

// The page closes one side: its camera goes too, and the side forgets it.
void quorl_socket::closeCamera(Side side)
{
    closeVideo(side, videoClosedText);
    const CameraSlot slot = cameraSlot(side);
    if (slot.device) {
        QuorlDevice_Release(slot.device);
        slot.device = nullptr;
    }
    slot.models.clear();
    slot.resolutions.clear();
    slot.devIndex = -1;
    QThread::msleep(closeWaitMs);
}

HandlerEnd quorl_socket::closePriVideoAction(const QString &)
{
    closeCamera(Side::Primary);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::closeSubVideoAction(const QString &)
{
    closeCamera(Side::Secondary);
    return HandlerEnd::Finished;
}

void quorl_socket::sendPriVideoData()
{
    if (!priVideo || !priView)
        return;
    customThread *thread = startPreview(priThread, priVideo, priView);
    connect(thread, SIGNAL(signal_imgData(QString)), this, SIGNAL(s_sendPriData(QString)));
    thread->start();
}

void quorl_socket::sendSubVideoData()
{
    if (!subVideo || !subView)
        return;
    customThread *thread = startPreview(subThread, subVideo, subView);
    connect(thread, SIGNAL(signal_imgData(QString)), this, SIGNAL(s_sendSubData(QString)));
    connect(thread, SIGNAL(signal_sendimgFilePath(QString)), this, SIGNAL(s_sendPrintInfo(QString)));
    connect(thread, SIGNAL(signal_imgPhotoData(QString)), this, SIGNAL(s_sendPriPhotoData(QString)));
    thread->start();
}

// Replaces the side's preview thread by a new one, not yet started, on the video and view.
customThread *quorl_socket::startPreview(customThread *&thread, QuorlVideo video, QuorlView view)
{
    stopPreview(thread);
    thread = new customThread;
    thread->setVideo(video);
    thread->setView(view);
    connect(thread, SIGNAL(finished()), thread, SLOT(deleteLater()));
    return thread;
}

HandlerEnd quorl_socket::startDetectFaceScan(const QString &)
{
    if (faceDetectInited && subVideo && subThread)
        subThread->setFaceDetect(true);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopDetectFaceScan(const QString &)
{
    if (subVideo && subThread)
        subThread->setFaceDetect(false);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::startLive(const QString &)
{
    openIRDev();
    return HandlerEnd::Finished;
}

void quorl_socket::openIRDev()
{
    ENGINE_LOG;
    if (irDevIndex < 0)
        return;
    if (!irVideo && !openIRVideo())
        return;

    // The detection pairs the infrared video with the secondary video, or with a
    // secondary-type camera's video in the primary slot.
    QuorlVideo visibleVideo = nullptr;
    QuorlView visibleView = nullptr;
    if (subVideo && subView) {
        visibleVideo = subVideo;
        visibleView = subView;
    } else if (!subVideo && priDevice && QuorlDevice_GetQuorlType(priDevice) == QUORL_DEVICE_TYPE_SECONDARY
               && priVideo && priView) {
        visibleVideo = priVideo;
        visibleView = priView;
    }
    bool started = false;
    if (visibleVideo)
        started = QuorlGlobal_StartDetectFaceLive(visibleVideo, visibleView, irVideo, irView, livenessResult, this);
    if (started)
        liveVideo = visibleVideo;
    emit s_sendPrintInfo(started ? QStringLiteral("startLive_success!") : QStringLiteral("startLive_fail!"));
    ENGINE_LOG << "openIRDev:done";
}

// Opens the infrared camera at the first resolution of at most 1280 x 960 (else the first one).
bool quorl_socket::openIRVideo()
{
    closeIRVideo();
    if (irDevice) {
        QuorlDevice_Release(irDevice);
        irDevice = nullptr;
    }
    irDevice = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, irDevIndex);
    if (!irDevice)
        return false;
    int subtype = QuorlDevice_GetSubtype(irDevice);
    if (subtype == (QUORL_SUBTYPE_YUY2 | QUORL_SUBTYPE_MJPG))
        subtype = QUORL_SUBTYPE_MJPG;
    int resolutionIndex = 0;
    const int count = QuorlDevice_GetResolutionCountEx(irDevice, subtype);
    for (int i = 0; i < count; ++i) {
        if (QuorlDevice_GetResolutionWidthEx(irDevice, subtype, i) <= irMaxWidth
            && QuorlDevice_GetResolutionHeightEx(irDevice, subtype, i) <= irMaxHeight) {
            resolutionIndex = i;
            break;
        }
    }
    if (!irView)
        irView = QuorlGlobal_CreateView(ui->wgt_ir->winId(), 0, 0);
    irVideo = QuorlDevice_CreateVideo(irDevice, resolutionIndex, subtype, nullptr, nullptr, videoOption1, this,
                                      videoOption2, videoOption3);
    if (!irVideo)
        return false;
    QuorlView_SetText(irView, videoOpeningText, viewTextColour);
    QuorlView_SelectVideo(irView, irVideo, 0, this);
    return true;
}

HandlerEnd quorl_socket::stopLive(const QString &)
{
    QuorlGlobal_StopDetectFaceLive();
    liveVideo = nullptr;
    releaseVideo(irVideo, irView, irClosedText);
    if (irDevice) {
        QuorlDevice_Release(irDevice);
        irDevice = nullptr;
    }
    emit s_sendPrintInfo(QStringLiteral("stopLive_success"));
    return HandlerEnd::Finished;
}

// The liveness detection watches a visible video and the infrared one: it stops
// before either of them is released.
void quorl_socket::stopLivenessWatching(QuorlVideo video)
{
    if (!liveVideo || (video != liveVideo && video != irVideo))
        return;
    QuorlGlobal_StopDetectFaceLive();
    liveVideo = nullptr;
}
