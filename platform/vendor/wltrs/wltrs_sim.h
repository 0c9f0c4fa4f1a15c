#pragma once

#include "wltrs.h"

// Observation of the decoder stand-in, reached by opening the same library file
// that the plug-in loads.

extern "C" {

WLTRS_EXPORT void wltSimClear(void);
WLTRS_EXPORT int wltSimCallCount(void);
// The .wlt path of the last GetBmp call as passed. Copies at most size-1 bytes and a
// NUL; returns the full length.
WLTRS_EXPORT int wltSimLastPath(char* buffer, int size);
}
