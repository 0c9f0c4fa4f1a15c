/*
 * Brings a newly loaded page in line with the cameras: lists them, opens those the mode string
 * asks for, and tells the page again about a side that was already open. htmlLoaded drives a
 * PageLoad made for that one call; it works through a reference on the engine's name list, index
 * map and camera slots, which outlive it. Order matters: the switch uses names listed by an
 * earlier load, listing records the sides it opens, and the replay comes last so that it can leave
 * those out. Modes are matched by substring, so where one string could pass several tests, the
 * first test decides.
 */
#include "enginelog.h"
#include "logsafety.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "replytags.h"
#include "ui_quorl_socket.h"

#include <QThread>
#include <QTimer>

#include <optional>

namespace {

// These waits use QThread::msleep, so the calling thread handles no events until they end.
constexpr int noCameraWaitMs = 100;
constexpr int primaryReplayWaitMs = 500;
constexpr int twoReplayWaitMs = 200;

const QString videoDeviceMark = QStringLiteral("视频设备");
// Matched as a case-sensitive substring of the display name. The generic infrared name made in
// displayName ends in it, so such a camera is recognised by the same test as one whose own name
// contains it.
const QString infraredMark = QStringLiteral("IR");

// Cameras that call themselves "视频设备" are shown by their type; others keep their name.
QString displayName(int index)
{
    const QString friendlyName = QString::fromUtf16(QuorlGlobal_GetFriendlyName(QUORL_DEVICE_CLASS_VIDEO, index));
    // The mark may stand anywhere in the name, and the whole name is then replaced: a secondary
    // camera calling itself "视频设备 (USB)" becomes "视频设备2". A type outside the cases below keeps the
    // friendly name.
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

}  // namespace

struct quorl_socket::PageLoad
{
    quorl_socket &engine;

    // The sides this load opened or switched: opening told the new page of them already.
    struct OpenedSides
    {
        bool primary = false;
        bool secondary = false;

        // The conditional yields the field itself, not a copy, so the assignment sets the chosen
        // flag. Flags are never cleared during a load.
        void add(Side side) { (side == Side::Primary ? primary : secondary) = true; }
        bool has(Side side) const { return side == Side::Primary ? primary : secondary; }
    };

    void initFaceDetectForPage(const QString &mode) const;
    void createCameraViews() const;
    bool switchSingleModeCamera(const QString &mode) const;
    void listNewCameras(const QString &mode, int count, OpenedSides &opened) const;
    static std::optional<Side> openingSlot(const QString &mode, int type, int cameras);
    bool slotClosed(Side side) const;
    void replaySingleLayout(const OpenedSides &opened) const;
    void replayTwoLayout(const OpenedSides &opened) const;
    void replayTwoLayoutSide(Side side, bool opened) const;
    void replyLists(Side side) const;
    void replyEach(const QString &tag, const QStringList &entries) const;
};

// A failed device initialisation leaves devsInited false, so this load only logs and the next one
// tries again.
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
        // The timer's release would take away the views and cameras this load is about to use, so
        // it is stopped before anything is touched.
        closeTimer->stop();
        const int count = QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO);
        if (count == 0) {
            emit s_sendPrintInfo(QStringLiteral("No equipment found!"));
            // Without a camera there is nothing to list or replay, so on_timerout() is run
            // directly and the load ends here, without the ":done" log line.
            on_timerout();
            QThread::msleep(noCameraWaitMs);
            return;
        }
        const PageLoad load{*this};
        load.initFaceDetectForPage(mode);
        load.createCameraViews();
        QuorlGlobal_VideoCapInit();

        PageLoad::OpenedSides opened;
        // Runs before the listing because it picks from names an earlier load stored. Marking the
        // primary side as opened keeps the replay below from sending its lists a second time.
        if (load.switchSingleModeCamera(mode))
            opened.add(Side::Primary);
        load.listNewCameras(mode, count, opened);
        if (mode.contains(QLatin1String(oneCameraMode)) || mode.contains(QLatin1String(singleCameraModePrefix)))
            load.replaySingleLayout(opened);
        if (mode.contains(QLatin1String(twoCameraMode)))
            load.replayTwoLayout(opened);
    }
    ENGINE_LOG << logSafeText(mode) + QStringLiteral(":done");
}

void quorl_socket::PageLoad::initFaceDetectForPage(const QString &mode) const
{
    if (!mode.contains(QLatin1String("faceDetect")))
        return;
    // Initialised once and kept; after a failure the next page in this mode tries again. The
    // result is reported on each such load, also when nothing had to be done.
    if (!engine.faceDetectInited)
        engine.faceDetectInited = QuorlGlobal_InitFaceDetect() != 0;
    emit engine.s_sendPrintInfo(engine.faceDetectInited ? QStringLiteral("InitFaceDetect_success!")
                                                        : QStringLiteral("InitFaceDetect_fail!"));
}

// Views are kept until the close-timer release.
void quorl_socket::PageLoad::createCameraViews() const
{
    if (!engine.priView)
        engine.priView = QuorlGlobal_CreateView(engine.ui->wgt_pri->winId(), 0, 0);
    if (!engine.subView)
        engine.subView = QuorlGlobal_CreateView(engine.ui->wgt_sub->winId(), 0, 0);
}

// A reload in a single-camera mode puts the camera of the asked type into the
// primary slot. Returns whether it switched; a camera of the right type that is
// already open is left to the replay, as in the other modes.
bool quorl_socket::PageLoad::switchSingleModeCamera(const QString &mode) const
{
    // The empty check also guards first() and last() below, which need at least one entry.
    if (!mode.contains(QLatin1String(singleCameraMode)) || engine.devNameList.isEmpty())
        return false;
    QString name;
    if (mode.contains(QLatin1String(priModeSuffix))) {
        if (engine.priDevice && QuorlDevice_GetQuorlType(engine.priDevice) == QUORL_DEVICE_TYPE_PRIMARY)
            return false;
        // listNewCameras puts primary cameras at the front of the list and secondary ones at the
        // end, so with both present the first name is a primary camera and the last a secondary
        // one.
        name = engine.devNameList.first();
    } else if (mode.contains(QLatin1String(subModeSuffix))) {
        if (engine.priDevice && QuorlDevice_GetQuorlType(engine.priDevice) == QUORL_DEVICE_TYPE_SECONDARY)
            return false;
        name = engine.devNameList.last();
    } else {
        return false;
    }
    replyEach(QStringLiteral("priDevName:"), engine.devNameList);
    engine.changeStatus(QStringLiteral("primaryDev_:") + name);
    return true;
}

// The slot a camera of the type opens in on a fresh load in the mode; none when
// the mode only lists it. `cameras` leaves the infrared cameras out.
std::optional<quorl_socket::Side> quorl_socket::PageLoad::openingSlot(const QString &mode, int type, int cameras)
{
    // The single-camera modes are tested before the layout modes. A secondary camera can land in
    // the primary slot: in the one-camera mode it does so when cameras is 1, while with 2 it is
    // only listed.
    switch (type) {
    case QUORL_DEVICE_TYPE_PRIMARY:
        if (mode.contains(QLatin1String(singlePriMode)))
            return Side::Primary;
        if (mode.contains(QLatin1String(singleSubMode)))
            return std::nullopt;
        if (mode.contains(QLatin1String(oneCameraMode)) || mode.contains(QLatin1String(twoCameraMode)))
            return Side::Primary;
        return std::nullopt;
    case QUORL_DEVICE_TYPE_SECONDARY:
        if (mode.contains(QLatin1String(singlePriMode)))
            return std::nullopt;
        if (mode.contains(QLatin1String(singleSubMode)))
            return Side::Primary;
        if (mode.contains(QLatin1String(oneCameraMode)))
            return cameras == 1 ? std::optional<Side>(Side::Primary) : std::nullopt;
        if (mode.contains(QLatin1String(twoCameraMode)))
            return Side::Secondary;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Closed means that both handles are null. A slot with just one of them counts as neither closed
// here nor open in the replays, which then leave it alone.
bool quorl_socket::PageLoad::slotClosed(Side side) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    return !slot.device && !slot.video;
}

// Lists the cameras not yet listed and opens them as the layout mode asks,
// adding the sides it opens to `opened`. A listed camera whose slot the page
// closed ("closePriVideo", "closeSubVideo") is new again: it opens as on a
// fresh load, and with every slot closed the whole load is one.
void quorl_socket::PageLoad::listNewCameras(const QString &mode, int count, OpenedSides &opened) const
{
    // List and map are cleared together, so that no index keeps a name the list has lost.
    if (slotClosed(Side::Primary) && slotClosed(Side::Secondary)) {
        engine.devNameList.clear();
        engine.devNameMap.clear();
    }
    // Counted in a pass of its own, because openingSlot needs the total before the first camera is
    // handled. Three devices of which one is infrared give 2.
    int cameras = 0;
    for (int i = 0; i < count; ++i)
        cameras += !displayName(i).contains(infraredMark);

    for (int i = 0; i < count; ++i) {
        const QString name = displayName(i);
        if (name.contains(infraredMark)) {
            // Infrared cameras are neither listed nor opened; with several, the index of the last
            // one stays.
            engine.irDevIndex = i;
            continue;
        }
        const int type = QuorlGlobal_GetQuorlType(QUORL_DEVICE_CLASS_VIDEO, i);
        const std::optional<Side> slot = openingSlot(mode, type, cameras);
        // The display name is the camera's identity here. A listed one is skipped unless the mode
        // gives it a slot and that slot is closed; its old entry is then removed so that the
        // insertion below does not list it twice.
        if (engine.devNameList.contains(name)) {
            if (!slot || !slotClosed(*slot))
                continue;
            engine.devNameList.removeAll(name);
        }
        if (slot)
            opened.add(*slot);
        const QString priName = QStringLiteral("priDevName:") + name;
        // The mode tests below repeat the choices of openingSlot. Change both together: `opened`
        // was filled from openingSlot, and a side marked there but not opened here would miss its
        // replay.
        switch (type) {
        case QUORL_DEVICE_TYPE_PRIMARY:
            engine.devNameList.prepend(name);
            engine.devNameMap.insert(i, name);
            if (mode.contains(QLatin1String(singlePriMode))) {
                engine.getPriModel(i);
                emit engine.s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String(singleSubMode))) {
                emit engine.s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String(oneCameraMode)) || mode.contains(QLatin1String(twoCameraMode))) {
                engine.getPriModel(i);
                emit engine.s_sendPrintInfo(priName);
            }
            break;
        case QUORL_DEVICE_TYPE_SECONDARY:
            engine.devNameList.append(name);
            engine.devNameMap.insert(i, name);
            if (mode.contains(QLatin1String(singlePriMode))) {
                emit engine.s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String(singleSubMode))) {
                engine.getPriModel(i);
                emit engine.s_sendPrintInfo(priName);
            } else if (mode.contains(QLatin1String(oneCameraMode))) {
                // The name is sent whether or not the camera opens, and here before the opening;
                // the other opening branches send it afterwards.
                emit engine.s_sendPrintInfo(priName);
                if (cameras == 1)
                    engine.getPriModel(i);
            } else if (mode.contains(QLatin1String(twoCameraMode))) {
                engine.getSubModel(i);
                emit engine.s_sendPrintInfo(QStringLiteral("subDevName:") + name);
            }
            break;
        default:
            break;
        }
    }
}

// A new page holds no camera state, so a primary side this load did not open is
// told anew: opened when it is closed, replayed from the stored lists when it is open.
void quorl_socket::PageLoad::replaySingleLayout(const OpenedSides &opened) const
{
    // `opened` is not consulted for a closed side, so an opening earlier in this load that left
    // both handles null is tried once more after the wait.
    if (!engine.priDevice && !engine.priVideo) {
        QThread::msleep(primaryReplayWaitMs);
        replyEach(QStringLiteral("priDevName:"), engine.devNameList);
        engine.getPriModel(engine.priDevIndex);
    } else if (engine.priDevice && engine.priVideo && !opened.has(Side::Primary)) {
        replyEach(QStringLiteral("priDevName:"), engine.devNameList);
        replyLists(Side::Primary);
    }
}

void quorl_socket::PageLoad::replayTwoLayout(const OpenedSides &opened) const
{
    replayTwoLayoutSide(Side::Primary, opened.has(Side::Primary));
    // With fewer than two listed cameras the secondary side is skipped, and its wait with it.
    if (engine.devNameList.size() >= 2)
        replayTwoLayoutSide(Side::Secondary, opened.has(Side::Secondary));
}

// The stored index names the camera: the list's order is its display order, not the library's.
void quorl_socket::PageLoad::replayTwoLayoutSide(Side side, bool opened) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    const QString nameReply =
        QLatin1String(slot.tag) + QStringLiteral("DevName:") + engine.devNameMap.value(slot.devIndex);
    // value() gives an empty string for an unknown index, so nameReply is sent only when the map
    // holds the index.
    const bool named = engine.devNameMap.contains(slot.devIndex);
    if (!slot.device && !slot.video) {
        // The wait comes before the name check, so a closed side without a known camera costs 200
        // ms too.
        QThread::msleep(twoReplayWaitMs);
        if (!named)
            return;
        emit engine.s_sendPrintInfo(nameReply);
        if (side == Side::Primary)
            engine.getPriModel(slot.devIndex);
        else
            engine.getSubModel(slot.devIndex);
    } else if (slot.device && slot.video && !opened) {
        // An open side without a known name still gets its model and resolution lists.
        if (named)
            emit engine.s_sendPrintInfo(nameReply);
        replyLists(side);
    }
}

void quorl_socket::PageLoad::replyLists(Side side) const
{
    const CameraSlot slot = engine.cameraSlot(side);
    const QString tag = QLatin1String(slot.tag);
    replyEach(tag + QLatin1String(modelReplyTag), slot.models);
    replyEach(tag + QLatin1String(resolutionReplyTag), slot.resolutions);
}

// One message per entry, in list order; an empty list sends nothing.
void quorl_socket::PageLoad::replyEach(const QString &tag, const QStringList &entries) const
{
    for (const QString &entry : entries)
        emit engine.s_sendPrintInfo(tag + entry);
}
