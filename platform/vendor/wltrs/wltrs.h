#pragma once

// Photo decoder of the ID card reader. GetBmp decodes a .wlt photo file into
// "zp.bmp" in the same folder. Either path separator is accepted.

#define WLTRS_EXPORT __attribute__((visibility("default")))

extern "C" {

// 1 when zp.bmp was written; -1 the file cannot be read, -2 it holds no photo,
// -3 unknown interface, -4 zp.bmp cannot be written.
WLTRS_EXPORT int GetBmp(const char* wltPath, int interfaceNo);
}

namespace wltrs {
// The simulated .wlt file: the magic "SWLT", then a grid of cells of three bytes
// (blue, green, red), row by row from the top. Each cell paints a square block of the
// 24-bit photo; the blocks of the last column and row are cut at the photo's edge.
constexpr char kMagic[] = "SWLT";
constexpr int kMagicSize = 4;
constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;
constexpr int kCellSize = 8;
constexpr int kCellColumns = (kPhotoWidth + kCellSize - 1) / kCellSize;
constexpr int kCellRows = (kPhotoHeight + kCellSize - 1) / kCellSize;
constexpr int kFileSize = kMagicSize + kCellColumns * kCellRows * 3;
}  // namespace wltrs
