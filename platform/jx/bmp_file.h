// Uncompressed BMP files in and out, for the image object and for the
// stand-ins and tests that hand photos over as files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorl::bmp {

// 8-bit pixels, one channel (grey) or three (blue, green, red), rows top-down,
// `bytesPerRow` apart (rows padded to 4 bytes).
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  int bytesPerRow = 0;
  std::vector<unsigned char> data;

  static int paddedRow(int width, int channels) { return (width * channels + 3) & ~3; }
  static Pixels blank(int width, int height, int channels);
  unsigned char* row(int y) { return data.data() + static_cast<size_t>(y) * bytesPerRow; }
  const unsigned char* row(int y) const { return data.data() + static_cast<size_t>(y) * bytesPerRow; }
};

// Largest side accepted, so that a damaged header cannot ask for gigabytes.
constexpr int kMaxSide = 16384;

std::optional<Pixels> read(const std::string& path);
// One channel is written as 8 bits with a grey palette, three as 24 bits.
bool write(const std::string& path, const Pixels& pixels);

}  // namespace quorl::bmp
