#pragma once

// Our own declarations of the RF card reader library's entry points.
// Every entry point returns 0 on success.
//
// The stand-in: a forced result comes from the rig's "fail" entry of the
// function's name; the cards on the reader from the rig's "vendorReaders"
// object "rf668", each kind a key with its bytes as hex text (a missing key:
// no card of that kind): "contactCpu" the answer to reset, "contactlessCpu"
// the activation answer, "m1" the 4-byte card id, "memory" the card memory
// from address 0. "failedOpenHandle": what a failing RF668_OpenRU writes into
// the handle (missing: it leaves the handle alone).

#ifdef __cplusplus
extern "C" {
#endif

int RF668_OpenRU(int* reader);
int RF668_CloseRU(int* reader);
int RF668_Reset(int reader);
int RF668_S50DetectCard(int reader);
// Fills 8 bytes: the 4-byte card id, its check byte, SAK and ATQA.
int RF668_S50GetCardID(int reader, unsigned char* id);
int RF668_S50Halt(int reader);
int RF668_Sle4428Reset(int reader);
int RF668_Sle4428Read(int reader, int address, int count, unsigned char* data);
// Answer of a contactless Type A CPU card, at most 256 bytes.
int RF668_TypeA_Activate(int reader, unsigned char* answer, int* length);
int RF668_TypeA_ReadATR(int reader, unsigned char* answer, int* length);
int RF668_TypeA_Halt(int reader);
// Answer to reset of a contact CPU card, at most 255 bytes; protocol gets the card's protocol.
int RF668_CpuCardColdReset(int reader, unsigned char* protocol, unsigned char* answer, unsigned char* length);
int RF668_CpuCardPowerOff(int reader);

#ifdef __cplusplus
}
#endif
