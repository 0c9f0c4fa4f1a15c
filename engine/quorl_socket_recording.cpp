#include "librarytext.h"
#include "pairargument.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "regularfile.h"

#include <QDir>
#include <QSize>
#include <QThread>

#include <limits>

namespace {

constexpr int singleFrameRate = 8;
constexpr int doubleFrameRate = 15;
constexpr int replaceWaitMs = 100;
// The library's own option of a prepared capture, passed as it is.
constexpr int preCapOption = 1;
const QSize doubleFrameSize(1920, 1080);
const QSize doubleSecondarySize(400, 300);
// Where the library draws a source of a double recording, and how opaque.
constexpr int sourceLeft = 1;
constexpr int sourceTop = 1;
constexpr int sourceColorKey = 0;
constexpr int sourceOpacity = 255;

// The recording mode the page asks for; 1 when it names none.
int recordingMode(const QString &text)
{
    return text.isEmpty() ? 1 : text.toInt();
}

// Stops and destroys the capture, even when its stop fails; whether the stop succeeded.
bool discardRecording(QuorlVideoCap &capture)
{
    const bool stopped = QuorlGlobal_VideoCapStop(capture);
    QuorlGlobal_DestroyVideoCap(capture);
    capture = nullptr;
    return stopped;
}

// A new recording takes the side's slot: the old one is finished first, and goes
// even when its stop fails, so that no capture is left recording unreferenced.
void replaceRecording(QuorlVideoCap &capture)
{
    if (!capture)
        return;
    discardRecording(capture);
    QThread::msleep(replaceWaitMs);
}

}  // namespace

// The members of one side's recording.
struct quorl_socket::RecordingSlot
{
    QuorlVideo video;
    QuorlVideoCap &capture;
    QList<QuorlVideo> &sources;
    bool &pending;
    QString &pendingPath;
    // Larger videos are recorded at this size.
    QSize largest;
    QString replyTag;

    static RecordingSlot of(quorl_socket &engine, Side side)
    {
        if (side == Side::Primary)
            return {engine.priVideo,      engine.priVideoCap, engine.priVideoCapSources,   engine.priRecordPending,
                    engine.priRecordPath, {1600, 1200},       QStringLiteral("priRecord_")};
        return {engine.subVideo,      engine.subVideoCap, engine.subVideoCapSources,   engine.subRecordPending,
                engine.subRecordPath, {1280, 960},        QStringLiteral("subRecord_")};
    }
};

// type2: the output file; type3: the audio selector (negative: no audio, else the
// last audio device); type4: the recording mode. Without the side's video the
// request waits for the video to open.
HandlerEnd quorl_socket::startRecording(const Request &request)
{
    const RecordingSlot slot = RecordingSlot::of(*this, request.side);
    if (!slot.video) {
        slot.pendingPath = request.type2;
        slot.pending = true;
        return HandlerEnd::ReturnedEarly;
    }
    slot.pending = false;
    int audioDevice = request.type3.toInt();

    const QString path = QDir::toNativeSeparators(request.type2);
    // The library writes the file in place: a FIFO or a device there would block it.
    if (!isSafeToOpen(path)) {
        emit s_sendPrintInfo(slot.replyTag + QStringLiteral("setVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    // The library takes either separator.
    const QString folder = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), 0, -2);
    if (!folder.isEmpty())
        QDir().mkpath(folder);

    const int mode = recordingMode(request.type4);
    QSize size(QuorlVideo_GetWidth(slot.video), QuorlVideo_GetHeight(slot.video));
    if (qint64(size.width()) * size.height() > qint64(slot.largest.width()) * slot.largest.height())
        size = slot.largest;

    replaceRecording(slot.capture);
    slot.capture = QuorlGlobal_CreatVideoCap();
    if (!slot.capture) {
        emit s_sendPrintInfo(slot.replyTag + QStringLiteral("createVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    slot.sources = {slot.video};

    const int audioDevices = QuorlGlobal_VideoCapGetAudioDevNum();
    if (audioDevice >= 0 && audioDevices > 0)
        audioDevice = audioDevices - 1;
    if (!QuorlGlobal_VideoCapPreCap(slot.capture, libraryText(path), audioDevice, singleFrameRate, mode, size.width(),
                                    size.height(), preCapOption)) {
        emit s_sendPrintInfo(slot.replyTag + QStringLiteral("setVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    if (!QuorlGlobal_VideoCapAddVideoSrc(slot.capture, slot.video)) {
        emit s_sendPrintInfo(slot.replyTag + QStringLiteral("AddVideoSrcFail"));
        return HandlerEnd::ReturnedEarly;
    }
    const bool started = QuorlGlobal_VideoCapStart(slot.capture);
    emit s_sendPrintInfo(slot.replyTag + (started ? QStringLiteral("start") : QStringLiteral("VideoCapStartFail")));
    return HandlerEnd::Finished;
}

// Both cameras into the primary side's capture: the primary video fills the frame,
// the secondary one sits in its corner. type2 goes to the library as the page gave
// it; type3 counts audio devices from 1 (0: none), and a number below that names
// none either.
HandlerEnd quorl_socket::doubleRecording(const Request &request)
{
    if (!priVideo || !subVideo)
        return HandlerEnd::ReturnedEarly;
    if (!isSafeToOpen(request.type2)) {
        emit s_sendPrintInfo(QStringLiteral("priRecord_setVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    int audioDevice = parseBoundedInt(request.type3, 0, std::numeric_limits<int>::max()).value_or(0);
    const int mode = recordingMode(request.type4);

    replaceRecording(priVideoCap);
    priVideoCap = QuorlGlobal_CreatVideoCap();
    if (!priVideoCap) {
        emit s_sendPrintInfo(QStringLiteral("priRecord_createVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    priVideoCapSources = {priVideo, subVideo};

    audioDevice = qMin(audioDevice, QuorlGlobal_VideoCapGetAudioDevNum());
    if (!QuorlGlobal_VideoCapPreCap(priVideoCap, libraryText(request.type2), audioDevice - 1, doubleFrameRate, mode,
                                    doubleFrameSize.width(), doubleFrameSize.height(), preCapOption)) {
        emit s_sendPrintInfo(QStringLiteral("priRecord_setVideoCapFail"));
        return HandlerEnd::ReturnedEarly;
    }
    const QList<QPair<QuorlVideo, QSize>> sources = {{priVideo, doubleFrameSize}, {subVideo, doubleSecondarySize}};
    for (const auto &source : sources) {
        if (!QuorlGlobal_VideoCapAddVideoSrcEx(priVideoCap, source.first, sourceLeft, sourceTop, source.second.width(),
                                               source.second.height(), sourceColorKey, sourceOpacity))
            emit s_sendPrintInfo(QStringLiteral("priRecord_AddVideoSrcFail"));
    }
    const bool started = QuorlGlobal_VideoCapStart(priVideoCap);
    emit s_sendPrintInfo(started ? QStringLiteral("priRecord_start") : QStringLiteral("priRecord_VideoCapStartFail"));
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopRecord(const Request &request)
{
    stopSideRecording(cameraSlot(request.side));
    uploadPendingRecording(request.side);
    return HandlerEnd::Finished;
}

void quorl_socket::stopSideRecording(const CameraSlot &slot)
{
    if (!slot.capture)
        return;
    stopRecording(slot.capture);
    if (!slot.capture)
        emit s_sendPrintInfo(QLatin1String(slot.stopRecordReply));
}

// A capture whose stop fails keeps its handle, so that the next release path tries again.
void quorl_socket::stopRecording(QuorlVideoCap &capture)
{
    if (capture && QuorlGlobal_VideoCapStop(capture)) {
        QuorlGlobal_DestroyVideoCap(capture);
        capture = nullptr;
    }
}

// Called before a video is released: a capture still fed by it is stopped and
// destroyed, whether or not its stop succeeds.
void quorl_socket::endRecordingsUsing(QuorlVideo video)
{
    for (const Side side : {Side::Primary, Side::Secondary}) {
        const RecordingSlot slot = RecordingSlot::of(*this, side);
        if (slot.capture && slot.sources.contains(video) && discardRecording(slot.capture))
            emit s_sendPrintInfo(QLatin1String(cameraSlot(side).stopRecordReply));
    }
}
