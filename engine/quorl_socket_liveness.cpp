#include "ownedhandles.h"
#include "quorlDll.h"
#include "quorl_socket.h"

namespace {

// The library's liveness check takes these two settings as they are.
constexpr int livenessThreshold = 30;
constexpr int livenessOption = 0;
// The check's answers: both of the first two mean a live face.
constexpr int liveFace = 1;
constexpr int liveFaceToo = 0;
constexpr int notLive = -1;

}  // namespace

struct quorl_socket::Liveness
{
    quorl_socket &engine;

    OwnedImage visibleFrame() const;
};

// The secondary camera's current frame, else the primary's; null when neither video is open.
OwnedImage quorl_socket::Liveness::visibleFrame() const
{
    const CameraSlot slot = engine.cameraSlot(engine.subVideo ? Side::Secondary : Side::Primary);
    return OwnedImage(slot.video ? QuorlVideo_CreateImage(slot.video, 0, slot.view) : nullptr);
}

// DetectFaceLive: one visible and one infrared frame checked together. The infrared video opens
// on first use and stays open for the next check, released with the other videos. Any answer
// other than live or not live is the library's own and is not passed on.
HandlerEnd quorl_socket::detectFaceLive(const Request &)
{
    if (!irVideo) {
        // No infrared camera at page load, or one that cannot be created: the request ends here.
        if (irDevIndex < 0)
            return HandlerEnd::ReturnedEarly;
        if (!openIRVideo() && !irDevice)
            return HandlerEnd::ReturnedEarly;
    }
    if (!irVideo)
        return HandlerEnd::Finished;
    const OwnedImage visible = Liveness{*this}.visibleFrame();
    const OwnedImage infrared(QuorlVideo_CreateImage(irVideo, 0, irView));
    if (!visible || !infrared)
        return HandlerEnd::Finished;
    const int result = QuorlGlobal_DetectFaceLive(visible.get(), infrared.get(), livenessThreshold, livenessOption);
    if (result == liveFace || result == liveFaceToo)
        emit s_sendPrintInfo(QStringLiteral("DetectFaceLive_success"));
    else if (result == notLive)
        emit s_sendPrintInfo(QStringLiteral("DetectFaceLive_fail"));
    return HandlerEnd::Finished;
}
