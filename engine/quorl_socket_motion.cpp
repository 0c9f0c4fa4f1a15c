#include "enginelog.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "replytags.h"

struct quorl_socket::Motion
{
    quorl_socket &engine;

    static void QUORL_CALL motionSeen(QuorlVideo video, int, void *user);
    static void QUORL_CALL hidKeyPressed(int key, void *user);
    void takeMotionStill(QuorlVideo video) const;
};

// Comes on a library thread: the still and its save touch engine state, so they run
// on the GUI thread, one event after the other, never beside a page request.
void QUORL_CALL quorl_socket::Motion::motionSeen(QuorlVideo video, int, void *user)
{
    auto *engine = static_cast<quorl_socket *>(user);
    QMetaObject::invokeMethod(
        engine, [engine, video] { Motion{*engine}.takeMotionStill(video); }, Qt::QueuedConnection);
}

// Comes on a library thread; the reply reaches the page queued through the GUI thread.
void QUORL_CALL quorl_socket::Motion::hidKeyPressed(int key, void *user)
{
    if (key > 0)
        emit static_cast<quorl_socket *>(user)->s_sendPrintInfo(QStringLiteral("hidDevCallback:")
                                                                + QString::number(key));
}

// Only the primary video that detection was switched on for counts: an event that
// was on its way while that video was closed or replaced is dropped. A frame that
// cannot be taken leaves the held still and the save untouched.
void quorl_socket::Motion::takeMotionStill(QuorlVideo video) const
{
    if (!engine.moveDetectOn || !video || video != engine.priVideo
        || engine.moveDetectGeneration != engine.priVideoGeneration) {
        ENGINE_LOG << "motion of a video no longer watched: dropped";
        return;
    }
    const QuorlImage frame = QuorlVideo_CreateImage(engine.priVideo, 0, engine.priView);
    if (!frame) {
        ENGINE_LOG << "motion: no frame, the held still stays";
        return;
    }
    engine.replacePriStill(frame);
    engine.getActionType(QLatin1String(savePriStillAction));
}

HandlerEnd quorl_socket::setMoveDetect(const Request &)
{
    if (!priVideo)
        return HandlerEnd::Finished;
    if (QuorlVideo_EnableMoveDetec(priVideo, 0, &Motion::motionSeen, this)) {
        moveDetectOn = true;
        moveDetectGeneration = priVideoGeneration;
        emit s_sendPrintInfo(QStringLiteral("SetMoveDetec_success"));
    } else {
        emit s_sendPrintInfo(QStringLiteral("SetMoveDetec_fail"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::setMoveDetectOff(const Request &)
{
    if (!priVideo)
        return HandlerEnd::Finished;
    QuorlVideo_DisableMoveDetec(priVideo);
    emit s_sendPrintInfo(QStringLiteral("SetMoveDetecOff"));
    moveDetectOn = false;
    return HandlerEnd::Finished;
}

// A second start initialises again without a deinit in between.
HandlerEnd quorl_socket::startHidDev(const Request &)
{
    if (QuorlGlobal_InitHidDev(&Motion::hidKeyPressed, this)) {
        hidInited = true;
        emit s_sendPrintInfo(QStringLiteral("startHidDev_success"));
    } else {
        emit s_sendPrintInfo(QStringLiteral("startHidDev_fail"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopHidDev(const Request &)
{
    stopHidButtons();
    return HandlerEnd::Finished;
}

// Detection is switched off only while a primary video is open; events of a video
// closed meanwhile are dropped by takeMotionStill.
void quorl_socket::stopMotionDetection()
{
    if (!moveDetectOn)
        return;
    if (priVideo)
        QuorlVideo_DisableMoveDetec(priVideo);
    moveDetectOn = false;
}

void quorl_socket::stopHidButtons()
{
    if (!hidInited)
        return;
    QuorlGlobal_DeinitHidDev();
    hidInited = false;
}
