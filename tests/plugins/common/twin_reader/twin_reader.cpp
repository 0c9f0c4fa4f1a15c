// Reports kEventM1Card every 20 ms while started; its "CPU id" is its own
// folder, so a test sees which copy of the skeleton answered.
#include "plugin_skeleton.h"
#include "reader_api.h"

#include <chrono>

namespace {

using namespace quorl::plugin;

// Couples a callback slot with a worker thread, so that start and stop keep the two in step.
class TwinReader {
 public:
  int Init() { return kOk; }
  int Deinit() {
    stop();
    return kOk;
  }

  int start(ReaderEventCallback callback, void* user) {
    if (!m_events.arm(callback, user))
      return kFail;
    // The slot is armed before the worker starts, so the first poll already has its callback. If
    // the worker fails to start, the slot is disarmed again and no half-started state remains.
    if (!m_worker.start([this] { poll(); })) {
      m_events.disarm();
      return kFail;
    }
    return kOk;
  }

  int stop() {
    // When there is nothing to disarm, stop fails here and leaves the worker alone.
    if (!m_events.disarm())
      return kFail;
    m_worker.stop();
    return kOk;
  }

  int cpuId(char* buffer) const { return copyText("twin:" + pluginFolder(), buffer); }

 private:
  void poll() {
    // The event fires before the first wait, and the loop ends once sleepFor returns false.
    do
      m_events.fire(kEventM1Card, 0);
    while (m_worker.sleepFor(std::chrono::milliseconds(20)));
  }

  CallbackSlot<ReaderEventCallback> m_events;
  // Declared after the slot, so it is destroyed first, while the slot still exists.
  WorkerThread m_worker;
};

PluginInstance<TwinReader> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitReader() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitReader() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user) {
  return g_plugin.with([&](TwinReader& reader) { return reader.start(callback, user); });
}

QUORL_PLUGIN_EXPORT int ReaderStop() {
  return g_plugin.with([](TwinReader& reader) { return reader.stop(); });
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer) {
  return g_plugin.with([&](TwinReader& reader) { return reader.cpuId(buffer); });
}
