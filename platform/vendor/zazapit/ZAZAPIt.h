#pragma once

// Our own declarations of the fingerprint module library's entry points.
// Every entry point returns 0 on success. The device address is always -1.
//
// The stand-in: a forced result comes from the rig's "fail" entry of the
// function's name; the module and the finger from the rig's "vendorReaders"
// object "zazapit": "deviceType" the module that answers (0 or 2 USB, 1
// serial, -1 none; missing: 0), "baudCode" the serial module's baud code
// (missing: 0), "finger" the image of the finger on the sensor as hex text
// (missing: no finger). The module's image, character buffers and pages start
// empty at each open.

#ifdef __cplusplus
extern "C" {
#endif

enum { ZAZ_IMAGE_WIDTH = 256, ZAZ_IMAGE_HEIGHT = 288, ZAZ_IMAGE_SIZE = ZAZ_IMAGE_WIDTH * ZAZ_IMAGE_HEIGHT };

enum ZAZResult {
  ZAZ_OK = 0,
  ZAZ_NO_MODULE = 1,     // nothing answers on that connection
  ZAZ_NO_FINGER = 2,     // the sensor is empty
  ZAZ_NO_IMAGE = 3,      // no image was taken yet
  ZAZ_EMPTY_CHAR = 4,    // the character buffer or page holds nothing
  ZAZ_BAD_ARGUMENT = 5,  // wrong address, buffer number, page or pointer
  ZAZ_BAD_HANDLE = 6,    // the module handle is not open
  ZAZ_FILE_ERROR = 7     // the BMP file could not be written
};

// Device type 0 and 2 are USB kinds, 1 is serial (port, baud code); a serial
// try opens the port even when no module answers, so it leaves a handle to close.
int ZAZOpenDeviceEx(int* handle, int deviceType, int port, int baudCode, int packageSize, int deviceNumber);
int ZAZCloseDeviceEx(int handle);
// Takes an image of the finger on the sensor.
int ZAZGetImage(int handle, int address);
// Uploads the last image (ZAZ_IMAGE_SIZE bytes, one per pixel) and its length.
int ZAZUpImage(int handle, int address, unsigned char* image, int* length);
// Writes an uploaded image as an 8-bit grey BMP; either path separator is accepted.
int ZAZImgData2BMP(const unsigned char* image, const char* path);
// Generates a character from the last image into buffer 1 or 2.
int ZAZGenChar(int handle, int address, int bufferNumber);
int ZAZStoreChar(int handle, int address, int bufferNumber, int page);
int ZAZLoadChar(int handle, int address, int bufferNumber, int page);
// Compares buffers 1 and 2: the score is the share of equal bytes in percent,
// 0 when either buffer is empty.
int ZAZMatch(int handle, int address, int* score);

#ifdef __cplusplus
}
#endif
