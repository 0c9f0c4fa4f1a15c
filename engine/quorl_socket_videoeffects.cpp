#include "quorlDll.h"
#include "quorl_socket.h"

#include <QThread>

namespace {

constexpr int deskewWaitMs = 100;
constexpr int thresholdBlockSize = 50;

// A filter of the primary video that the page toggles by its action name; the
// replies are the name + "_success" or "_fail".
struct VideoFilter
{
    const char *action;
    int (*enable)(QuorlVideo video);
    int (*disable)(QuorlVideo video);
};

const VideoFilter videoFilters[] = {
    {"setgray", QuorlVideo_EnableGray, QuorlVideo_DisableGray},
    {"setthreshold", [](QuorlVideo video) { return QuorlVideo_EnableAdaptiveThreshold(video, thresholdBlockSize); },
     QuorlVideo_DisableAdaptiveThreshold},
    {"setreverse", QuorlVideo_EnableReverse, QuorlVideo_DisableReverse},
};

}  // namespace

// Without a primary video the request waits for the video to open.
HandlerEnd quorl_socket::setDeskew(const Request &)
{
    if (!priVideo) {
        deskewPending = true;
        return HandlerEnd::Finished;
    }
    deskewPending = false;
    QuorlView_SetState(priView, QUORL_VIEW_STATE_VIDEO);
    enableDeskew();
    return HandlerEnd::Finished;
}

// Also where a deskew asked for before the primary video opened takes effect.
void quorl_socket::enableDeskew()
{
    QThread::msleep(deskewWaitMs);
    QuorlVideo_EnableDeskew(priVideo, 0);
    emit s_sendPrintInfo(QStringLiteral("setdeskew_success"));
}

HandlerEnd quorl_socket::setDeskewOff(const Request &)
{
    if (priVideo)
        QuorlVideo_DisableDeskew(priVideo);
    return HandlerEnd::Finished;
}

// The toggle flag, already flipped for this call, says whether the filter goes on
// (false) or off (true); without a video only the flag changes.
HandlerEnd quorl_socket::switchVideoFilter(const Request &request)
{
    const QString &action = request.name;
    for (const VideoFilter &filter : videoFilters) {
        if (action != QLatin1String(filter.action) || !priVideo)
            continue;
        if (toggleMap.value(action)) {
            filter.disable(priVideo);
        } else {
            const bool on = filter.enable(priVideo);
            emit s_sendPrintInfo(action + (on ? QStringLiteral("_success") : QStringLiteral("_fail")));
        }
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::rotateLeft(const Request &)
{
    if (priVideo)
        QuorlVideo_RotateLeft(priVideo);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::rotateRight(const Request &)
{
    if (priVideo)
        QuorlVideo_RotateRight(priVideo);
    return HandlerEnd::Finished;
}
