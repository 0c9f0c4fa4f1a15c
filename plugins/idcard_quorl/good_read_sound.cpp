#include "good_read_sound.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "winmm.h"

namespace {

constexpr uint32_t kSampleRate = 11025;
constexpr uint32_t kSampleCount = 3417;
constexpr double kToneHz = 1760.0;

void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(tag[i]));
}

// A mono 8-bit PCM tone of about 0.3 s that fades out, as a RIFF WAVE image.
std::vector<uint8_t> makeBeep() {
  std::vector<uint8_t> wave;
  putTag(wave, "RIFF");
  put32(wave, 36 + kSampleCount + (kSampleCount & 1));
  putTag(wave, "WAVE");
  putTag(wave, "fmt ");
  put32(wave, 16);
  put16(wave, 1);
  put16(wave, 1);
  put32(wave, kSampleRate);
  put32(wave, kSampleRate);
  put16(wave, 1);
  put16(wave, 8);
  putTag(wave, "data");
  put32(wave, kSampleCount);
  const double pi = std::acos(-1.0);
  for (uint32_t i = 0; i < kSampleCount; ++i) {
    const double fade = 1.0 - static_cast<double>(i) / kSampleCount;
    const double sample = std::sin(2.0 * pi * kToneHz * i / kSampleRate) * fade;
    wave.push_back(static_cast<uint8_t>(128.0 + 100.0 * sample));
  }
  if (kSampleCount & 1) {
    wave.push_back(0);  // chunks keep an even length
  }
  return wave;
}

}  // namespace

void playGoodReadSound() {
  // Kept for the life of the plug-in: an asynchronous play reads it after the call returns.
  static const std::vector<uint8_t> beep = makeBeep();
  PlaySoundA(reinterpret_cast<const char*>(beep.data()), nullptr,
             winmm::kSndMemory | winmm::kSndAsync | winmm::kSndNoDefault);
}
