#include "customthread.h"

#include "imagebase64.h"
#include "photonaming.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

constexpr int previewWidth = 800;
constexpr int previewHeight = 600;
constexpr int previewFlags = 0x400;
constexpr int snapshotFlags = 0;
constexpr int framePeriodMs = 160;
constexpr int grabRetryMs = 100;
constexpr int snapshotPauseMs = 200;
constexpr int interruptionCheckMs = 10;
constexpr int faceCheckEvery = 15;
constexpr int frameCountWrap = 1000;

}  // namespace

void customThread::setVideo(QuorlVideo newVideo)
{
    video = newVideo;
}

void customThread::setView(QuorlView newView)
{
    view = newView;
}

void customThread::setFaceDetect(bool on)
{
    faceDetect = on;
}

// A frame every 160 ms at most: the pause after a frame is what is left of the
// 160 ms once the frame is sent, so the camera library's time per frame does not
// lower the rate below 6.25 frames a second.
void customThread::run()
{
    QElapsedTimer frameTime;
    while (!isInterruptionRequested()) {
        frameTime.start();
        QuorlImage image = QuorlVideo_CreateImage(video, 0, view);
        if (!image) {
            pause(grabRetryMs);
            continue;
        }
        if (++frameCount == frameCountWrap)
            frameCount = faceCheckEvery;
        // A snapshot and its pause come on top of the frame's 160 ms.
        if (faceDetect && frameCount % faceCheckEvery == 0 && sendFaceSnapshot(image))
            frameTime.start();
        sendPreviewFrame(image);
        QuorlImage_Release(image);
        pause(framePeriodMs - static_cast<int>(frameTime.elapsed()));
    }
}

// The snapshot names its file by the clock: the name the page set is left for
// the page's own next photo.
bool customThread::sendFaceSnapshot(QuorlImage image)
{
    QuorlRect face = QuorlGlobal_GetFaceRect(image);
    if (!face)
        return false;
    QuorlRect_Release(face);

    emit signal_imgPhotoData(imageBase64(image, snapshotFlags));
    const QString path = photoPath(photoTimeStamp());
    if (QuorlImage_Save(image, reinterpret_cast<const char16_t *>(path.utf16()), snapshotFlags))
        emit signal_sendimgFilePath(QStringLiteral("savePhoto_success:") + path);
    else
        emit signal_sendimgFilePath(QStringLiteral("savePhoto_fail!"));
    pause(snapshotPauseMs);
    return true;
}

// Whatever the frame's shape, the page gets 800 x 600. The frame is emitted on the GUI
// thread (this object's), and not at all once the thread was asked to stop or has ended
// (a finished thread no longer reports the request): a frame grabbed just before a
// camera switch or close never reaches the page after it.
void customThread::sendPreviewFrame(QuorlImage image)
{
    QuorlImage_Resize(image, previewWidth, previewHeight, 0);
    const QString frame = imageBase64(image, previewFlags);
    if (frame.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            if (!isInterruptionRequested() && !isFinished())
                emit signal_imgData(frame);
        },
        Qt::QueuedConnection);
}

void customThread::pause(int ms)
{
    if (ms <= 0)
        return;
    const QDeadlineTimer deadline(ms);
    while (!isInterruptionRequested() && !deadline.hasExpired())
        msleep(static_cast<unsigned long>(qMin<qint64>(interruptionCheckMs, deadline.remainingTime())));
}
