/*
 * Converts between uncompressed BMP files and Pixels, the top-down form in memory. Reading loads
 * the whole file, checks header, pixel range and palette against its length, and only then copies
 * row by row, reversing the order where the file stores the bottom row first. Writing assembles
 * the complete file in a buffer, bottom row first, and puts it out in one go.
 */
#include "bmp_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quorl::bmp {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;

// Built from single bytes, so neither the host's byte order nor alignment matters: 36 00 00 00
// (hex) gives 54.
uint32_t readLe32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readLe16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

void putLe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putLe16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

// Entry i must hold i as blue, green and red; then a pixel's index is its grey value. The fourth
// byte is ignored.
bool paletteIsGrey(const unsigned char* palette, size_t entries) {
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = palette + 4 * i;
    if (e[0] != i || e[1] != i || e[2] != i)
      return false;
  }
  return true;
}

}  // namespace

Pixels Pixels::blank(int width, int height, int channels) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.bytesPerRow = paddedRow(width, channels);
  // The cast comes before the product, so the size is not computed in int. Zero filling also sets
  // the padding bytes.
  p.data.assign(static_cast<size_t>(p.bytesPerRow) * height, 0);
  return p;
}

std::optional<Pixels> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M')
    return std::nullopt;
  const unsigned char* info = file.data() + kFileHeaderSize;
  const uint32_t pixelOffset = readLe32(file.data() + 10);
  const uint32_t infoSize = readLe32(info);
  const int32_t width = static_cast<int32_t>(readLe32(info + 4));
  // A negative height marks rows stored top-down.
  const int32_t signedHeight = static_cast<int32_t>(readLe32(info + 8));
  const uint16_t bits = readLe16(info + 14);
  const uint32_t compression = readLe32(info + 16);
  uint32_t paletteEntries = readLe32(info + 32);
  // Longer info headers pass, since their first 40 bytes have the same layout. The height limits
  // also keep the negation below from overflowing.
  if (infoSize < kInfoHeaderSize || compression != kUncompressed || width <= 0 || width > kMaxSide ||
      signedHeight == 0 || signedHeight < -kMaxSide || signedHeight > kMaxSide)
    return std::nullopt;
  if (bits != 8 && bits != 24 && bits != 32)
    return std::nullopt;
  const bool topDown = signedHeight < 0;
  const int height = topDown ? -signedHeight : signedHeight;
  // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // 16 bytes.
  const size_t sourceRow = ((size_t(width) * bits + 31) / 32) * 4;
  // The offset is tested first, as the unsigned subtraction would otherwise wrap. The last row
  // must be there with its padding.
  if (pixelOffset > file.size() || (file.size() - pixelOffset) / sourceRow < size_t(height))
    return std::nullopt;

  const unsigned char* palette = nullptr;
  bool grey = false;
  if (bits == 8) {
    // 0 stands for a full palette.
    if (paletteEntries == 0 || paletteEntries > 256)
      paletteEntries = 256;
    const size_t paletteStart = kFileHeaderSize + infoSize;
    // The palette must end before the pixels, whose offset is already known to lie within the
    // file.
    if (paletteStart + 4 * size_t(paletteEntries) > pixelOffset)
      return std::nullopt;
    palette = file.data() + paletteStart;
    grey = paletteIsGrey(palette, paletteEntries);
  }

  Pixels out = Pixels::blank(width, height, grey ? 1 : 3);
  for (int y = 0; y < height; ++y) {
    // For a bottom-up image of height 3, y = 0 reads stored row 2.
    const unsigned char* src = file.data() + pixelOffset + sourceRow * size_t(topDown ? y : height - 1 - y);
    unsigned char* dst = out.row(y);
    for (int x = 0; x < width; ++x) {
      if (bits == 8) {
        // An index past a short palette takes entry 0 instead of reading beyond it.
        const unsigned index = src[x] < paletteEntries ? src[x] : 0;
        if (grey) {
          dst[x] = static_cast<unsigned char>(index);
        } else {
          std::memcpy(dst + 3 * x, palette + 4 * index, 3);
        }
      } else {
        // Copies blue, green and red; the fourth byte of a 32-bit pixel is dropped.
        std::memcpy(dst + 3 * x, src + size_t(x) * (bits / 8), 3);
      }
    }
  }
  return out;
}

bool write(const std::string& path, const Pixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 || (pixels.channels != 1 && pixels.channels != 3))
    return false;
  const uint32_t paletteSize = pixels.channels == 1 ? 256 * 4 : 0;
  const uint32_t rowSize = static_cast<uint32_t>(Pixels::paddedRow(pixels.width, pixels.channels));
  // 14 + 40 = 54 for colour; 54 + 1024 = 1078 for grey.
  const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + paletteSize;
  const uint32_t imageSize = rowSize * static_cast<uint32_t>(pixels.height);

  std::vector<unsigned char> out;
  out.reserve(pixelOffset + imageSize);
  out.push_back('B');
  out.push_back('M');
  putLe32(out, pixelOffset + imageSize);
  putLe32(out, 0);
  putLe32(out, pixelOffset);
  putLe32(out, kInfoHeaderSize);
  putLe32(out, static_cast<uint32_t>(pixels.width));
  // Positive, so the rows must follow bottom-up, as the loop below writes them.
  putLe32(out, static_cast<uint32_t>(pixels.height));
  putLe16(out, 1);
  putLe16(out, static_cast<uint16_t>(pixels.channels * 8));
  putLe32(out, kUncompressed);
  putLe32(out, imageSize);
  putLe32(out, 2835);
  putLe32(out, 2835);
  putLe32(out, pixels.channels == 1 ? 256 : 0);
  putLe32(out, 0);
  // Entry 200 becomes the bytes 200, 200, 200, 0.
  for (uint32_t i = 0; i < paletteSize / 4; ++i)
    putLe32(out, i | i << 8 | i << 16);
  for (int y = pixels.height - 1; y >= 0; --y) {
    const unsigned char* src = pixels.row(y);
    out.insert(out.end(), src, src + pixels.width * pixels.channels);
    // Pads the row: at width 5 with three channels, 15 bytes are copied and one 0 is added.
    out.resize(out.size() + rowSize - pixels.width * pixels.channels, 0);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // If the file could not be opened, the stream is already in a failed state, so this returns
  // false as well.
  return static_cast<bool>(file.flush());
}

}  // namespace quorl::bmp
