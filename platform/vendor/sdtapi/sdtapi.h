#pragma once

// Resident ID card reader interface. Every call returns a status code:
// 0x90 success, 0x9F a card was found; anything else is a failure.
// Ports 1-16 are serial ports, 1001-1016 USB ports.
//
// The stand-in: a step's status is forced by the rig's "fail" entry of its
// name; what lies on the reader comes from the rig's "vendorReaders" object
// "sdtapi": "ports" maps each port with a reader ("1001") to the status its
// SAM answers (144 for 0x90); missing: one reader on port 1001 whose SAM
// answers 0x90, as at load. "card" is the card lying on the reader, with its
// "text", "photo" and "finger" bytes as hex text (missing ones empty; longer
// than the buffers: cut); missing or null: no card.

#define SDTAPI_EXPORT __attribute__((visibility("default")))

extern "C" {

SDTAPI_EXPORT int SDT_OpenPort(int port);
SDTAPI_EXPORT int SDT_ClosePort(int port);
SDTAPI_EXPORT int SDT_GetSAMStatus(int port, int openFlag);
SDTAPI_EXPORT int SDT_StartFindIDCard(int port, unsigned char* manageData, int openFlag);
SDTAPI_EXPORT int SDT_SelectIDCard(int port, unsigned char* manageData, int openFlag);
// Text up to 256 bytes, photo and fingerprint data up to 1024 bytes each.
SDTAPI_EXPORT int SDT_ReadBaseFPMsg(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                                    unsigned int* photoLength, unsigned char* finger, unsigned int* fingerLength,
                                    int openFlag);
}

namespace sdtapi {
constexpr int kStatusOk = 0x90;
constexpr int kStatusCardFound = 0x9F;
constexpr unsigned kTextSize = 256;
constexpr unsigned kPhotoSize = 1024;
constexpr unsigned kFingerSize = 1024;
}  // namespace sdtapi
