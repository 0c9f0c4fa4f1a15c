/*
 * Builds a whole uncompressed BMP in memory, headers first and then padded pixel rows, and writes
 * it to disk in one go.
 */
#include "bmp_writer.h"

#include <fstream>

namespace {

// Low byte first, as BMP requires; put32 builds on this by sending the low half first.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels) {
  // Rounds a row up to a multiple of four bytes: width 102 gives 306, stored as 308 with two zero
  // bytes.
  const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageSize = rowSize * static_cast<uint32_t>(height);
  const uint32_t headerSize = 14 + 40;
  std::vector<uint8_t> file;
  file.reserve(headerSize + imageSize);
  file.push_back('B');
  file.push_back('M');
  put32(file, headerSize + imageSize);
  put32(file, 0);
  put32(file, headerSize);
  put32(file, 40);
  put32(file, static_cast<uint32_t>(width));
  put32(file, static_cast<uint32_t>(height));
  put16(file, 1);
  put16(file, 24);
  put32(file, 0);
  put32(file, imageSize);
  put32(file, 3780);
  put32(file, 3780);
  put32(file, 0);
  put32(file, 0);
  // A positive height in the header means bottom row first. pixels must hold width * height * 3
  // bytes.
  for (int y = height - 1; y >= 0; --y) {
    const auto row = pixels.begin() + static_cast<size_t>(y) * width * 3;
    file.insert(file.end(), row, row + width * 3);
    file.resize(file.size() + (rowSize - static_cast<uint32_t>(width) * 3), 0);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Also false when the file could not be opened.
  return static_cast<bool>(out.flush());
}
