// A reader library without RF668_Reset and RF668_TypeA_ReadATR, which the
// plug-in resolves but never calls: an empty reader that opens and closes.
#include "RF668_DLL.h"

int RF668_OpenRU(int* handle) {
  *handle = 1;
  return 0;
}
int RF668_CloseRU(int*) { return 0; }
int RF668_S50DetectCard(int) { return 1; }
int RF668_S50GetCardID(int, unsigned char*) { return 1; }
int RF668_S50Halt(int) { return 0; }
int RF668_Sle4428Reset(int) { return 1; }
int RF668_Sle4428Read(int, int, int, unsigned char*) { return 1; }
int RF668_TypeA_Activate(int, unsigned char*, int*) { return 1; }
int RF668_TypeA_Halt(int) { return 0; }
int RF668_CpuCardColdReset(int, unsigned char*, unsigned char*, unsigned char*) { return 1; }
int RF668_CpuCardPowerOff(int) { return 0; }
