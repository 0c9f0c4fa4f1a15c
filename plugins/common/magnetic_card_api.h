// MagneticCardApi: a magnetic stripe reader, watched by the plug-in's worker,
// which reports each swipe with kEventMagneticCard. Results are 0 or -1; the
// getters give the length + 1 (also for a null buffer).
#pragma once

#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitMagneticCard();
QUORL_PLUGIN_EXPORT int DeinitMagneticCard();
QUORL_PLUGIN_EXPORT int MagneticCardReaderStart(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int MagneticCardReaderStop();
// Track 1 to 3 of the last swipe.
QUORL_PLUGIN_EXPORT int MagneticCardGetData(int track, char* buffer);
QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buffer);
