#include "wlt_decoder.h"

#include <cstring>

#include "wltrs.h"

std::optional<std::vector<uint8_t>> decodeWltPhoto(const std::vector<uint8_t>& wlt) {
  if (wlt.size() < static_cast<size_t>(wltrs::kFileSize) ||
      std::memcmp(wlt.data(), wltrs::kMagic, wltrs::kMagicSize) != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(wltrs::kPhotoWidth) * wltrs::kPhotoHeight * 3);
  for (int y = 0; y < wltrs::kPhotoHeight; ++y) {
    for (int x = 0; x < wltrs::kPhotoWidth; ++x) {
      const int cell = (y / wltrs::kCellSize) * wltrs::kCellColumns + x / wltrs::kCellSize;
      const uint8_t* colour = wlt.data() + wltrs::kMagicSize + cell * 3;
      std::memcpy(pixels.data() + (static_cast<size_t>(y) * wltrs::kPhotoWidth + x) * 3, colour, 3);
    }
  }
  return pixels;
}
