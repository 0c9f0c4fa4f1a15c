/*
 * Expands a grid of coloured cells into a photo, after checking magic and size.
 */
#include "wlt_decoder.h"

#include <cstring>

#include "wltrs.h"

std::optional<quorl::bmp::Pixels> decodeWltPhoto(const std::vector<uint8_t>& wlt) {
  if (wlt.size() < static_cast<size_t>(wltrs::kFileSize) ||
      std::memcmp(wlt.data(), wltrs::kMagic, wltrs::kMagicSize) != 0) {
    return std::nullopt;
  }
  auto photo = quorl::bmp::Pixels::blank(wltrs::kPhotoWidth, wltrs::kPhotoHeight, 3);
  for (int y = 0; y < wltrs::kPhotoHeight; ++y) {
    for (int x = 0; x < wltrs::kPhotoWidth; ++x) {
      // Pixel (101, 125) falls in column 12 of row 15: cell 15 * 13 + 12 = 207, the last.
      const int cell = (y / wltrs::kCellSize) * wltrs::kCellColumns + x / wltrs::kCellSize;
      std::memcpy(photo.row(y) + x * 3, wlt.data() + wltrs::kMagicSize + cell * 3, 3);
    }
  }
  return photo;
}
