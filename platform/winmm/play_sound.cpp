#include <mutex>
#include <string>

#include "standin_trace.h"
#include "wave_format.h"
#include "winmm_sim.h"

namespace {

struct PlayRecord {
  std::mutex mutex;
  int plays = 0;
  std::optional<WaveFormat> last;
};

PlayRecord& playRecord() {
  static PlayRecord record;
  return record;
}

// Built when the library loads, as a vendor library's globals are: the state
// then outlasts a plug-in's exit handler, which is registered after the load.
[[maybe_unused]] const bool kStateBuiltAtLoad = [] {
  playRecord();
  return true;
}();

}  // namespace

int PlaySoundA(const char* sound, void* module, unsigned flags) {
  // Only sounds in memory exist here: there are no sound resources or system sounds.
  const auto format =
      (flags & winmm::kSndMemory) ? pcmWaveFormat(reinterpret_cast<const unsigned char*>(sound)) : std::nullopt;
  quorl::standin::traceCall("PlaySoundA(%s, %s, %#x) = %d", sound ? "ptr" : "null", module ? "ptr" : "null", flags,
                            format ? 1 : 0);
  if (!format) {
    return 0;
  }
  PlayRecord& record = playRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  ++record.plays;
  record.last = format;
  return 1;
}

void winmmSimClear(void) {
  PlayRecord& record = playRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  record.plays = 0;
  record.last.reset();
}

int winmmSimPlayCount(void) {
  PlayRecord& record = playRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  return record.plays;
}

int winmmSimLastSound(int* samplesPerSecond, int* channels, int* bitsPerSample, int* sampleCount) {
  PlayRecord& record = playRecord();
  std::lock_guard<std::mutex> lock(record.mutex);
  if (!record.last) {
    return -1;
  }
  if (samplesPerSecond)
    *samplesPerSecond = record.last->samplesPerSecond;
  if (channels)
    *channels = record.last->channels;
  if (bitsPerSample)
    *bitsPerSample = record.last->bitsPerSample;
  if (sampleCount)
    *sampleCount = record.last->sampleCount;
  return 0;
}
