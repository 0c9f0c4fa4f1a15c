// ScannerCallbackApi: the serial QR scanner, read by a worker thread that
// reports each scan with kEventScanData (0). All results are 0 or -1 but
// ScannerGetData's, which is the scan's length. The *Fn types are the
// exports' types for a host.
#pragma once

#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitScanner();
QUORL_PLUGIN_EXPORT int DeinitScanner();
// `callback` may be null: scans are then only stored.
QUORL_PLUGIN_EXPORT int ScannerStart(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int ScannerStop();
// Copies the last scan and its NUL into `buffer` (1025 bytes) when not null.
QUORL_PLUGIN_EXPORT int ScannerGetData(char* buffer);
QUORL_PLUGIN_EXPORT int Scannerlamp(bool on);
QUORL_PLUGIN_EXPORT int Scannersound(bool on);

using InitScannerFn = decltype(&InitScanner);
using DeinitScannerFn = decltype(&DeinitScanner);
using ScannerStartFn = decltype(&ScannerStart);
using ScannerStopFn = decltype(&ScannerStop);
using ScannerGetDataFn = decltype(&ScannerGetData);
using ScannerlampFn = decltype(&Scannerlamp);
using ScannersoundFn = decltype(&Scannersound);
