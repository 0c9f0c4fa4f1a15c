// The maker's core library as the reader plug-ins use it: one log writer and a
// small image object. Plain C interface, caller-cleans calls.
//
// Images hold 8-bit pixels, one channel (grey) or three (blue, green, red),
// rows top-down and `bytes per row` apart (rows are padded to 4 bytes).
// A bitmap (HBITMAP) is the screen-ready copy of an image: 32 bits per pixel,
// blue, green, red and an unused byte, rows top-down. Whoever receives an
// image or a bitmap frees it (jxReleaseImage, jxDeleteBitmap).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define JX_API __attribute__((visibility("default")))

typedef struct JxImage JxImage;
typedef struct JxBitmap* HBITMAP;

enum JxImageProperty { JX_IMAGE_WIDTH = 1, JX_IMAGE_HEIGHT = 2, JX_IMAGE_CHANNELS = 3, JX_IMAGE_BYTES_PER_ROW = 4 };

// Appends one line to today's plug-in log. Callers never pass personal data
// in the clear. Returns 0, or -1 when the line could not be written.
JX_API int jxWriteInfo(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads a BMP file (8, 24 or 32 bits per pixel, uncompressed); null when the
// file cannot be read. `flags` is reserved (0).
JX_API JxImage* jxLoadImage(const char* path, int flags);
// A one- or three-channel image of size {width, height} copied from `pixels`
// whose rows are `bytesPerRow` apart; null on bad arguments. `flags` is reserved (1).
JX_API JxImage* jxCreateImage(const int* size, int channels, const unsigned char* pixels, int bytesPerRow, int flags);
// One of JxImageProperty, or -1 for a null image or an unknown id.
JX_API int jxGetImageProperty(const JxImage* image, int id);
// The first row of pixels, writable in place; null for a null image.
JX_API unsigned char* jxGetImageData(JxImage* image);
JX_API void jxReleaseImage(JxImage* image);

// A new bitmap showing the image's current pixels; null on failure. `flags` is reserved (0).
JX_API HBITMAP jxCreateDDB(const JxImage* image, int flags);
// Width, height and bytes per row of a bitmap (any pointer may be null); 0, or -1 for a null bitmap.
JX_API int jxGetBitmapInfo(HBITMAP bitmap, int* width, int* height, int* bytesPerRow);
JX_API const unsigned char* jxGetBitmapBits(HBITMAP bitmap);
// Frees a bitmap; 0, or -1 for a null bitmap.
JX_API int jxDeleteBitmap(HBITMAP bitmap);

#ifdef __cplusplus
}
#endif
