#pragma once

#include "winmm.h"

// Observation of the sound output, reached by opening the same library file.

extern "C" {

WINMM_EXPORT void winmmSimClear(void);
WINMM_EXPORT int winmmSimPlayCount(void);
// The format of the last sound played; 0, or -1 when none was played.
WINMM_EXPORT int winmmSimLastSound(int* samplesPerSecond, int* channels, int* bitsPerSample, int* sampleCount);
}
