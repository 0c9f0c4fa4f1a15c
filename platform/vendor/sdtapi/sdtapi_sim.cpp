#include "sdtapi_sim.h"

#include "buffer_copy.h"
#include "simulated_reader.h"

namespace {

std::vector<uint8_t> bytes(const unsigned char* data, unsigned length) {
  return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

}  // namespace

void sdtSimClear(void) { SimulatedReader::instance().clear(); }

void sdtSimAddPort(int port, int samStatus) { SimulatedReader::instance().addPort(port, samStatus); }

void sdtSimRemovePort(int port) { SimulatedReader::instance().removePort(port); }

void sdtSimPutCard(const unsigned char* text, unsigned textLength, const unsigned char* photo, unsigned photoLength,
                   const unsigned char* finger, unsigned fingerLength) {
  SimulatedReader::instance().putCard(bytes(text, textLength), bytes(photo, photoLength), bytes(finger, fingerLength));
}

void sdtSimTakeCard(void) { SimulatedReader::instance().takeCard(); }

void sdtSimHoldStep(const char* step) { SimulatedReader::instance().holdStep(step ? step : ""); }

int sdtSimWaitHeld(int timeoutMs) { return SimulatedReader::instance().waitHeld(timeoutMs) ? 1 : 0; }

void sdtSimReleaseStep(void) { SimulatedReader::instance().releaseStep(); }

int sdtSimCallLog(char* buffer, int size) {
  return quorl::standin::copyText(SimulatedReader::instance().callLog(), buffer, size);
}

int sdtSimClosedPortCalls(void) { return SimulatedReader::instance().closedPortCalls(); }

int sdtSimOpenPortCount(void) { return SimulatedReader::instance().openPortCount(); }
