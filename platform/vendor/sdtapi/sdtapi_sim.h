#pragma once

#include "sdtapi.h"

// Simulation controls of the reader stand-in, for what a rig file cannot carry:
// a step held inside the reader while a test looks. A test reaches them by
// opening the same library file that the plug-in loads.

extern "C" {

// Calls of `step` ("SDT_ReadBaseFPMsg", ...) wait inside the reader until sdtSimReleaseStep.
SDTAPI_EXPORT void sdtSimHoldStep(const char* step);
// 1 once a call waits at the held step, 0 when none arrived within timeoutMs.
SDTAPI_EXPORT int sdtSimWaitHeld(int timeoutMs);
SDTAPI_EXPORT void sdtSimReleaseStep(void);
}
