// A fingerprint library that lacks ZAZMatch: the plug-in links it by import,
// so one missing entry point must keep the plug-in from loading.
#include "ZAZAPIt.h"

int ZAZOpenDeviceEx(int*, int, int, int, int, int) { return ZAZ_NO_MODULE; }
int ZAZCloseDeviceEx(int) { return ZAZ_BAD_HANDLE; }
int ZAZGetImage(int, int) { return ZAZ_NO_FINGER; }
int ZAZUpImage(int, int, unsigned char*, int*) { return ZAZ_NO_IMAGE; }
int ZAZImgData2BMP(const unsigned char*, const char*) { return ZAZ_FILE_ERROR; }
int ZAZGenChar(int, int, int) { return ZAZ_NO_IMAGE; }
int ZAZStoreChar(int, int, int, int) { return ZAZ_EMPTY_CHAR; }
int ZAZLoadChar(int, int, int, int) { return ZAZ_EMPTY_CHAR; }
