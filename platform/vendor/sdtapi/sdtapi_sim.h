#pragma once

#include "sdtapi.h"

// Simulation controls of the reader stand-in. A test reaches them by opening the
// same library file that the plug-in loads, so both see one simulated reader.
// At load the reader is idle: a reader on USB port 1001, no card. A step's
// status is forced by the rig's "fail" entry of its name ("SDT_ClosePort", ...).

extern "C" {

// No ports, no card; log and counters cleared.
SDTAPI_EXPORT void sdtSimClear(void);
// A reader on `port` whose SAM answers `samStatus` to the status query.
SDTAPI_EXPORT void sdtSimAddPort(int port, int samStatus);
SDTAPI_EXPORT void sdtSimRemovePort(int port);
// Lays a card on the reader; lengths above the reader's buffer sizes are cut.
SDTAPI_EXPORT void sdtSimPutCard(const unsigned char* text, unsigned textLength, const unsigned char* photo,
                                 unsigned photoLength, const unsigned char* finger, unsigned fingerLength);
SDTAPI_EXPORT void sdtSimTakeCard(void);
// Calls of `step` wait inside the reader until sdtSimReleaseStep.
SDTAPI_EXPORT void sdtSimHoldStep(const char* step);
// 1 once a call waits at the held step, 0 when none arrived within timeoutMs.
SDTAPI_EXPORT int sdtSimWaitHeld(int timeoutMs);
SDTAPI_EXPORT void sdtSimReleaseStep(void);
// One "SDT_Name(arguments)=0x90" line per call. Copies at most size-1 bytes and a NUL;
// returns the full length.
SDTAPI_EXPORT int sdtSimCallLog(char* buffer, int size);
// Calls made on a port that was not open (including a second close).
SDTAPI_EXPORT int sdtSimClosedPortCalls(void);
SDTAPI_EXPORT int sdtSimOpenPortCount(void);
}
