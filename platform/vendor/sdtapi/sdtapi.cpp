/*
 * Passes each SDT entry point on to the one SimulatedReader, which holds the port state and does
 * the locking and tracing. The openFlag and manageData arguments are ignored: no port is opened on
 * demand and manageData is never written.
 */
#include "sdtapi.h"

#include "simulated_reader.h"

int SDT_OpenPort(int port) { return SimulatedReader::instance().openPort(port); }

int SDT_ClosePort(int port) { return SimulatedReader::instance().closePort(port); }

int SDT_GetSAMStatus(int port, int) { return SimulatedReader::instance().samStatus(port); }

int SDT_StartFindIDCard(int port, unsigned char*, int) { return SimulatedReader::instance().findCard(port); }

int SDT_SelectIDCard(int port, unsigned char*, int) { return SimulatedReader::instance().selectCard(port); }

int SDT_ReadBaseFPMsg(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                      unsigned int* photoLength, unsigned char* finger, unsigned int* fingerLength, int) {
  return SimulatedReader::instance().readCard(port, text, textLength, photo, photoLength, finger, fingerLength);
}
