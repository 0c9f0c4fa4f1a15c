/*
 * Passes the test controls to the same simulated reader; a null step holds nothing.
 */
#include "sdtapi_sim.h"

#include "simulated_reader.h"

void sdtSimHoldStep(const char* step) { SimulatedReader::instance().holdStep(step ? step : ""); }

int sdtSimWaitHeld(int timeoutMs) { return SimulatedReader::instance().waitHeld(timeoutMs) ? 1 : 0; }

void sdtSimReleaseStep(void) { SimulatedReader::instance().releaseStep(); }
