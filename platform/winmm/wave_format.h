#pragma once

#include <optional>

struct WaveFormat {
  int samplesPerSecond = 0;
  int channels = 0;
  int bitsPerSample = 0;
  int sampleCount = 0;
};

// The PCM format of a RIFF WAVE image in memory; nothing when it is not one.
std::optional<WaveFormat> pcmWaveFormat(const unsigned char* image);
