// A reader library that lacks RF668_CpuCardPowerOff, the last entry point the
// plug-in binds: one missing entry point must fail the plug-in's Init.
#include "RF668_DLL.h"

int RF668_OpenRU(int*) { return 1; }
int RF668_CloseRU(int*) { return 1; }
int RF668_Reset(int) { return 1; }
int RF668_S50DetectCard(int) { return 1; }
int RF668_S50GetCardID(int, unsigned char*) { return 1; }
int RF668_S50Halt(int) { return 1; }
int RF668_Sle4428Reset(int) { return 1; }
int RF668_Sle4428Read(int, int, int, unsigned char*) { return 1; }
int RF668_TypeA_Activate(int, unsigned char*, int*) { return 1; }
int RF668_TypeA_ReadATR(int, unsigned char*, int*) { return 1; }
int RF668_TypeA_Halt(int) { return 1; }
int RF668_CpuCardColdReset(int, unsigned char*, unsigned char*, unsigned char*) { return 1; }
