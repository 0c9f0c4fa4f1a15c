#pragma once

// Our own declarations of the RF card reader library's entry points.
// Every entry point returns 0 on success.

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

// Simulation control, reached by tests through dlopen of the same file. A
// forced result comes from the rig's "fail" entry of the function's name.
enum RF668SimCard {
  RF668SimContactCpu = 0,      // bytes: the answer to reset
  RF668SimContactlessCpu = 1,  // bytes: the activation answer
  RF668SimM1 = 2,              // bytes: the 4-byte card id
  RF668SimMemory = 3           // bytes: the card memory from address 0
};

// Idle reader that opens, no cards.
void RF668Sim_Reset(void);
// Lays a card of one kind on the reader; null bytes or a negative length take it away.
void RF668Sim_SetCard(int kind, const unsigned char* bytes, int length);
// What a failing RF668_OpenRU writes into the handle (by default it leaves it alone).
void RF668Sim_SetFailedOpenHandle(int value);

#ifdef __cplusplus
}
#endif
