/*
 * Assembles a complete RigState from literals: builtInRig adds three cameras through the camera
 * helper, sets the audio, liveness and pen pad entries, and leaves the rest at the defaults of
 * RigState.
 */
#include "quorl/rig/Rig.h"

namespace quorl::rig {

namespace {

RigCamera camera(const char *name, int type, quint32 color, QMap<int, QVector<QSize>> resolutions)
{
    RigCamera described;
    described.name = QString::fromUtf8(name);
    described.type = type;
    described.color = color;
    described.resolutions = std::move(resolutions);
    // The media type codes are single bits, so OR-ing the keys gives the set: 2 and 1 make 3,
    // while the IR camera with 2 alone keeps 2.
    for (auto it = described.resolutions.cbegin(); it != described.resolutions.cend(); ++it)
        described.subtypes |= it.key();
    return described;
}

}  // namespace

RigState builtInRig()
{
    constexpr int yuy2 = 1;
    constexpr int mjpg = 2;
    RigState rig;
    rig.cameras.push_back(
        camera("USB视频设备 A", 1, 0x3050c8,
               {{mjpg, {{2592, 1944}, {1920, 1080}, {1280, 720}, {640, 480}}}, {yuy2, {{640, 480}, {1280, 720}}}}));
    rig.cameras.push_back(
        camera("USB视频设备 B", 2, 0x30a050, {{mjpg, {{1920, 1080}, {1280, 960}, {640, 480}}}, {yuy2, {{640, 480}}}}));
    rig.cameras.push_back(camera("USB视频设备 IR", 3, 0xa0a0a0, {{mjpg, {{640, 480}}}}));
    rig.audioDevices = 1;
    rig.liveness = RigLiveness{1, 300, QByteArray("built-in")};
    rig.penPad = RigPenPad{RigPenRange{0, 43400}, RigPenRange{0, 27200}, {}, QByteArray("built-in")};
    return rig;
}

}  // namespace quorl::rig
