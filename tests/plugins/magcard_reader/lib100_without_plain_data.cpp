// A stripe library that lacks getPlainData: one missing entry point must fail
// the plug-in's Init.
#include "Lib100.h"

unsigned char setOutputOff(void) { return 0; }
