/*
 * Finds the sample format and length of a RIFF WAVE image in memory. One pass walks the chunks: a
 * usable PCM "fmt " chunk must come before the "data" chunk, which ends the search. The caller
 * passes no length, so the image's own size field bounds the walk.
 */
#include "wave_format.h"

#include <cstdint>
#include <cstring>

namespace {

// The top byte is widened to unsigned before the shift, which keeps it out of an int's sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1;
// A sound of this stand-in never needs more; a bad size cannot send the parser far.
constexpr uint32_t kLargestImage = 16u << 20;

}  // namespace

std::optional<WaveFormat> pcmWaveFormat(const unsigned char* image) {
  if (!image || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  // The size field does not count the 8 bytes up to its own end: a field of 36 gives an end of 44.
  const uint32_t end = 8 + le32(image + 4);
  if (end > kLargestImage) {
    return std::nullopt;
  }
  WaveFormat format;
  bool haveFormat = false;
  for (uint32_t chunk = 12; chunk + 8 <= end;) {
    const unsigned char* header = image + chunk;
    const uint32_t size = le32(header + 4);
    // The loop condition guarantees at least 8 bytes after `chunk`, so this subtraction cannot
    // wrap.
    if (size > end - chunk - 8) {
      return std::nullopt;
    }
    if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
      if (le16(header + 8) != kPcm) {
        return std::nullopt;
      }
      format.channels = le16(header + 10);
      format.samplesPerSecond = static_cast<int>(le32(header + 12));
      format.bitsPerSample = le16(header + 22);
      haveFormat = format.channels > 0 && format.bitsPerSample > 0;
    } else if (std::memcmp(header, "data", 4) == 0 && haveFormat) {
      // Counts samples per channel, with bits rounded up to whole bytes: 400 bytes of 16-bit
      // stereo are 400 / (2 * 2) = 100.
      format.sampleCount = static_cast<int>(size / (format.channels * ((format.bitsPerSample + 7) / 8)));
      return format;
    }
    // Chunks start at even offsets, so an odd size is followed by one pad byte: size 5 advances by
    // 14.
    chunk += 8 + size + (size & 1);
  }
  return std::nullopt;
}
