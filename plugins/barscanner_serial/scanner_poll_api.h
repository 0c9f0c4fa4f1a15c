// ScannerPollApi: the serial barcode scanner, polled by its caller. Every
// result is 0 or -1.
#pragma once

extern "C" {
typedef int (*InitScannerFn)();
typedef int (*DeinitScannerFn)();
// `port` > 0 opens COM<port>, 0 searches COM1 to COM256 for the scanner.
typedef int (*openPortFn)(int port);
typedef int (*closePortFn)();
// Switches the scanner's settings on (non-zero) or off.
typedef int (*enableFn)(int on);
// Waits up to a second for a code and copies it into `buffer` (1025 bytes).
typedef int (*getDataFn)(char* buffer);
}
