#include "customthread.h"
#include "enginelog.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "replytags.h"
#include "ui_quorl_socket.h"
#include "viewtexts.h"

#include <QThread>

namespace {

constexpr int closeWaitMs = 100;
constexpr int irMaxWidth = 1280;
constexpr int irMaxHeight = 960;
constexpr int liveFaceResult = 1;

void QUORL_CALL videoArrived(QuorlVideo, int, void *)
{
}

// Comes on a library thread; the reply reaches the page queued through the GUI thread.
void QUORL_CALL livenessResult(int result, void *user)
{
    if (result == liveFaceResult)
        emit static_cast<quorl_socket *>(user)->s_sendPrintInfo(QStringLiteral("liveCallback_success!"));
}

// Every video opens with the library's own trailing options (0, engine, 0, 2), passed as they are.
QuorlVideo createLibraryVideo(QuorlDevice device, int resolutionIndex, int subtype, QuorlVideoCallback arrival,
                              void *arrivalUser, void *engine)
{
    return QuorlDevice_CreateVideo(device, resolutionIndex, subtype, arrival, arrivalUser, 0, engine, 0, 2);
}

}  // namespace

struct quorl_socket::Video
{
    quorl_socket &engine;

    bool openVideo(Side side, int subtype, int resolutionIndex, QuorlVideoCallback arrival, void *arrivalUser) const;
    void closeVideo(Side side, const char16_t *closingText = nullptr) const;
    void closeCamera(Side side) const;
    customThread *startPreview(customThread *&thread, QuorlVideo video, QuorlView view) const;
    void stopLivenessWatching(QuorlVideo video) const;
    void waitForStoppedPreviews() const;
};

quorl_socket::CameraSlot quorl_socket::cameraSlot(Side side)
{
    if (side == Side::Primary)
        return {priDevice,         priVideo,    priView,    priThread, priVideoCap,    priModelList,
                priResolutionList, priDevIndex, priSubtype, "pri",     "stopPriRecord"};
    return {subDevice,         subVideo,    subView,    subThread, subVideoCap,    subModelList,
            subResolutionList, subDevIndex, subSubtype, "sub",     "stopSubRecord"};
}

void quorl_socket::showPriVideo(int subtype, int resolutionIndex)
{
    ENGINE_LOG << subtype << resolutionIndex;
    if (!Video{*this}.openVideo(Side::Primary, subtype, resolutionIndex, videoArrived, this))
        return;
    if (priRecordPending)
        getFunctionTypes(QLatin1String(priRecordCommand), priRecordPath, QStringLiteral("-1"), QString());
    if (deskewPending) {
        deskewPending = false;
        enableDeskew();
    }
    sendPriVideoData();
    ENGINE_LOG << "showPriVideo:done";
}

void quorl_socket::showSubVideo(int subtype, int resolutionIndex)
{
    ENGINE_LOG << subtype << resolutionIndex;
    if (!Video{*this}.openVideo(Side::Secondary, subtype, resolutionIndex, nullptr, nullptr))
        return;
    sendSubVideoData();
    if (subRecordPending)
        getFunctionTypes(QLatin1String(subRecordCommand), subRecordPath, QStringLiteral("-1"), QString());
    ENGINE_LOG << "showSubVideo:done";
}

// Replaces the side's video with a new one bound to its view. Returns whether the
// video is open and shown.
bool quorl_socket::Video::openVideo(Side side, int subtype, int resolutionIndex, QuorlVideoCallback arrival,
                                    void *arrivalUser) const
{
    closeVideo(side);
    const CameraSlot slot = engine.cameraSlot(side);
    if (!slot.device)
        return false;
    slot.video = createLibraryVideo(slot.device, resolutionIndex, subtype, arrival, arrivalUser, &engine);
    if (!slot.video)
        return false;
    if (side == Side::Primary)
        ++engine.priVideoGeneration;
    QuorlView_SetText(slot.view, videoOpeningText, viewTextColour);
    if (!QuorlView_SelectVideo(slot.view, slot.video, 0, &engine)) {
        emit engine.s_sendPrintInfo(QStringLiteral("create video failed!"));
        return false;
    }
    slot.subtype = subtype;
    QuorlView_SetState(slot.view, QUORL_VIEW_STATE_VIDEO);
    return true;
}

void quorl_socket::closePriVideo()
{
    Video{*this}.closeVideo(Side::Primary);
}

void quorl_socket::closeSubVideo()
{
    Video{*this}.closeVideo(Side::Secondary);
}

// Stops the side's recording and preview, then releases its video once the preview has let go of it.
void quorl_socket::Video::closeVideo(Side side, const char16_t *closingText) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    engine.stopSideRecording(slot);
    engine.stopPreview(slot.thread);
    engine.releaseVideo(slot.video, slot.view, closingText);
}

void quorl_socket::closeIRVideo()
{
    releaseVideo(irVideo, irView, nullptr);
}

// closePriVideo / closeSubVideo actions: release the side's video and camera and
// forget its index, model and resolution lists, so the next page load opens it afresh.
void quorl_socket::Video::closeCamera(Side side) const
{
    closeVideo(side, videoClosedText);
    const CameraSlot slot = engine.cameraSlot(side);
    if (slot.device) {
        QuorlDevice_Release(slot.device);
        slot.device = nullptr;
    }
    slot.models.clear();
    slot.resolutions.clear();
    slot.devIndex = -1;
    QThread::msleep(closeWaitMs);
}

HandlerEnd quorl_socket::closeVideoAction(const Request &request)
{
    Video{*this}.closeCamera(request.side);
    return HandlerEnd::Finished;
}

void quorl_socket::sendPriVideoData()
{
    if (!priVideo || !priView)
        return;
    customThread *thread = Video{*this}.startPreview(priThread, priVideo, priView);
    connect(thread, &customThread::signal_imgData, this, &quorl_socket::s_sendPriData);
    thread->start();
}

void quorl_socket::sendSubVideoData()
{
    if (!subVideo || !subView)
        return;
    customThread *thread = Video{*this}.startPreview(subThread, subVideo, subView);
    connect(thread, &customThread::signal_imgData, this, &quorl_socket::s_sendSubData);
    connect(thread, &customThread::signal_sendimgFilePath, this, &quorl_socket::s_sendPrintInfo);
    connect(thread, &customThread::signal_imgPhotoData, this, &quorl_socket::s_sendPriPhotoData);
    thread->start();
}

// Replaces the side's preview thread by a new one, not yet started, on the video and view.
customThread *quorl_socket::Video::startPreview(customThread *&thread, QuorlVideo video, QuorlView view) const
{
    engine.stopPreview(thread);
    thread = new customThread;
    thread->setVideo(video);
    thread->setView(view);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

// The thread ends its current pass by itself; its video stays valid until
// waitForStoppedPreviews() has seen it leave its loop.
void quorl_socket::stopPreview(customThread *&thread)
{
    if (!thread)
        return;
    thread->setFaceDetect(false);
    thread->requestInterruption();
    stoppingPreviews.removeAll(QPointer<customThread>());
    stoppingPreviews.append(thread);
    thread = nullptr;
}

void quorl_socket::Video::waitForStoppedPreviews() const
{
    for (const QPointer<customThread> &thread : qAsConst(engine.stoppingPreviews)) {
        if (thread)
            thread->wait();
    }
    engine.stoppingPreviews.clear();
}

// Without an event loop left to run their deferred deletion, stopped threads are deleted here.
void quorl_socket::deleteStoppedPreviews()
{
    const QList<QPointer<customThread>> threads = stoppingPreviews;
    Video{*this}.waitForStoppedPreviews();
    for (const QPointer<customThread> &thread : threads)
        delete thread.data();
}

void quorl_socket::releaseVideo(QuorlVideo &video, QuorlView view, const char16_t *closingText)
{
    if (!video)
        return;
    if (view && closingText)
        QuorlView_SetText(view, closingText, viewTextColour);
    const Video videos{*this};
    videos.stopLivenessWatching(video);
    endRecordingsUsing(video);
    videos.waitForStoppedPreviews();
    QuorlVideo_Release(video);
    video = nullptr;
}

HandlerEnd quorl_socket::startDetectFaceScan(const Request &)
{
    if (faceDetectInited && subVideo && subThread)
        subThread->setFaceDetect(true);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopDetectFaceScan(const Request &)
{
    if (subVideo && subThread)
        subThread->setFaceDetect(false);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::startLive(const Request &)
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
    } else if (!subVideo && priDevice && QuorlDevice_GetQuorlType(priDevice) == QUORL_DEVICE_TYPE_SECONDARY && priVideo
               && priView) {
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

// Opens the infrared camera afresh at the first resolution of at most 1280 x 960, else the
// first one: index 0 opens like any other, or a camera whose first resolution fits would never
// open. Returns whether the video is open; irDevice tells whether the camera itself could be.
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
    irVideo = createLibraryVideo(irDevice, resolutionIndex, subtype, nullptr, nullptr, this);
    if (!irVideo)
        return false;
    QuorlView_SetText(irView, videoOpeningText, viewTextColour);
    QuorlView_SelectVideo(irView, irVideo, 0, this);
    return true;
}

HandlerEnd quorl_socket::stopLive(const Request &)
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
void quorl_socket::Video::stopLivenessWatching(QuorlVideo video) const
{
    if (!engine.liveVideo || (video != engine.liveVideo && video != engine.irVideo))
        return;
    QuorlGlobal_StopDetectFaceLive();
    engine.liveVideo = nullptr;
}
