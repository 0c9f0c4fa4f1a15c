// ScannerPollApi: the serial barcode scanner, polled by its caller. Every
// result is 0 or -1. The *Fn types are the exports' types for a host.
#pragma once

#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitScanner();
QUORL_PLUGIN_EXPORT int DeinitScanner();
// `port` > 0 opens COM<port>, 0 searches COM1 to COM256 for the scanner.
QUORL_PLUGIN_EXPORT int openPort(int port);
QUORL_PLUGIN_EXPORT int closePort();
// Switches the scanner's settings on (non-zero) or off.
QUORL_PLUGIN_EXPORT int enable(int on);
// Waits up to a second for a code and copies it into `buffer` (1025 bytes).
QUORL_PLUGIN_EXPORT int getData(char* buffer);

using InitScannerFn = decltype(&InitScanner);
using DeinitScannerFn = decltype(&DeinitScanner);
using openPortFn = decltype(&openPort);
using closePortFn = decltype(&closePort);
using enableFn = decltype(&enable);
using getDataFn = decltype(&getData);
