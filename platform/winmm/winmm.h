#pragma once

// Sound output of the counter PC. The stand-in plays nothing: it checks the
// sound it is given and counts it, so that tests can see a sound was played.

#define WINMM_EXPORT __attribute__((visibility("default")))

extern "C" {

// `sound` is a RIFF WAVE image in memory when `flags` holds SND_MEMORY; `module`
// is not used then. 1 when the sound was played, 0 when it is not a playable sound.
WINMM_EXPORT int PlaySoundA(const char* sound, void* module, unsigned flags);
}

namespace winmm {
constexpr unsigned kSndAsync = 0x0001;
constexpr unsigned kSndNoDefault = 0x0002;
constexpr unsigned kSndMemory = 0x0004;
}  // namespace winmm
