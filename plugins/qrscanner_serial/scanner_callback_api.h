// ScannerCallbackApi: the serial QR scanner, read by a worker thread that
// reports each scan with kEventScanData (0). All results are 0 or -1 but
// ScannerGetData's, which is the scan's length.
#pragma once

#include "plugin_api.h"

extern "C" {
typedef int (*InitScannerFn)();
typedef int (*DeinitScannerFn)();
// `callback` may be null: scans are then only stored.
typedef int (*ScannerStartFn)(CardEventCallback callback, void* user);
typedef int (*ScannerStopFn)();
// Copies the last scan and its NUL into `buffer` (1025 bytes) when not null.
typedef int (*ScannerGetDataFn)(char* buffer);
typedef int (*ScannerlampFn)(bool on);
typedef int (*ScannersoundFn)(bool on);
}
