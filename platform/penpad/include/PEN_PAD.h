#pragma once

// The signature pad library. Callers load it at run time and find the four functions by name.

#define PEN_PAD_EXPORT __attribute__((visibility("default")))

// Device information kinds of getDeviceInfo.
enum PenPadInfoKind {
    PEN_PAD_INFO_DEVICE = 1,   // one int
    PEN_PAD_INFO_X_RANGE = 2,  // two ints: minimum, maximum
    PEN_PAD_INFO_Y_RANGE = 3,  // two ints: minimum, maximum
};

// A pen packet: [0] not used, [1] x, [2] y, [3] pressure.
enum { PEN_PAD_PACKET_INTS = 4 };

extern "C" {
// 0, or -1 when the pad cannot tell.
PEN_PAD_EXPORT int getDeviceInfo(int kind, int *values);
PEN_PAD_EXPORT int openDevice();
PEN_PAD_EXPORT int closeDevice();
// 1 with a new packet, 0 without; returns at once.
PEN_PAD_EXPORT int getPackets(int *packet);
}

using PenPadGetDeviceInfo = int (*)(int kind, int *values);
using PenPadOpenDevice = int (*)();
using PenPadCloseDevice = int (*)();
using PenPadGetPackets = int (*)(int *packet);
