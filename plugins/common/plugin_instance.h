// The one global instance of a plug-in and the use count of its Init*/Deinit*
// exports. `Impl` provides `int Init()` and `int Deinit()` (0 or -1).
//
// Every export's body runs through this class, which stops any exception
// there: a host is plain C and cannot unwind, so a throw becomes the export's
// failure result instead.
//
// A host that exits without Deinit* gets it done for it: exit handlers run
// last-registered first, so the one registered after Init loaded the vendor
// library stops the worker and closes the device while the library's own
// state still stands.
//
// No lock: a host calls Init* and Deinit* of one plug-in from one thread
// at a time and never together with the plug-in's other exports.
#pragma once

#include "plugin_api.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace quorl::plugin {

template <class Impl>
class PluginInstance {
 public:
  PluginInstance() = default;
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;
  ~PluginInstance() {
    if (s_endedAtExit == this)
      s_endedAtExit = nullptr;
  }

  Impl* get() const { return m_instance.get(); }

  // Body of the other exports: runs `call` on the instance, or gives `fallback`
  // when there is none or when `call` throws.
  template <class Call, class Fallback = int>
  auto with(Call call, Fallback fallback = kFail) const noexcept
      -> decltype(true ? call(std::declval<Impl&>()) : fallback) {
    return guarded(
        [&]() -> decltype(true ? call(std::declval<Impl&>()) : fallback) {
          Impl* impl = get();
          if (!impl)
            return fallback;
          return call(*impl);
        },
        fallback);
  }
  int useCount() const { return m_useCount; }

  // Body of Init*: the first call creates the instance, later calls only count.
  int init() noexcept {
    return initWith([this] { return create(); });
  }
  // As init(), with the plug-in's own creation step (for its own log lines).
  template <class Create>
  int initWith(Create create) noexcept {
    return guarded(
        [&] {
          if (m_useCount == 0 && create() != kOk)
            return kFail;
          ++m_useCount;
          return kOk;
        },
        kFail);
  }

  // Body of Deinit*: the call that matches the first Init* destroys the instance.
  int deinit() noexcept {
    return deinitWith([this] { return destroy(); });
  }
  template <class Destroy>
  int deinitWith(Destroy destroy) noexcept {
    return guarded(
        [&] {
          if (m_useCount <= 0)
            return kFail;
          if (m_useCount == 1 && destroy() != kOk)
            return kFail;
          --m_useCount;
          return kOk;
        },
        kFail);
  }

  // Creation step: construct, then Init(); a failed or throwing Init leaves no instance.
  int create() {
    if (m_instance)
      return kFail;
    m_instance = std::make_unique<Impl>();
    if (guarded([this] { return m_instance->Init(); }, kFail) != kOk) {
      m_instance.reset();
      return kFail;
    }
    // One handler per creation: a vendor library loaded again brings its state anew.
    s_endedAtExit = this;
    std::atexit(&PluginInstance::endAtExit);
    return kOk;
  }

  // Deletion step: Deinit() stops the worker and closes the device before the
  // instance goes; a failed Deinit keeps the instance.
  int destroy() {
    if (!m_instance || m_instance->Deinit() != kOk)
      return kFail;
    m_instance.reset();
    return kOk;
  }

 private:
  // Whatever Deinit() answers, the instance goes: nothing may run after the exit.
  static void endAtExit() {
    PluginInstance* plugin = s_endedAtExit;
    if (!plugin || !plugin->m_instance)
      return;
    guarded([plugin] { return plugin->m_instance->Deinit(); }, kFail);
    plugin->m_instance.reset();
    plugin->m_useCount = 0;
  }

  template <class Body, class Result>
  static auto guarded(Body body, Result fallback) noexcept -> decltype(body()) {
    try {
      return body();
    } catch (...) {
      return fallback;
    }
  }

  // The instance that endAtExit() ends: the plug-in's one global.
  static inline PluginInstance* s_endedAtExit = nullptr;

  std::unique_ptr<Impl> m_instance;
  int m_useCount = 0;
};

}  // namespace quorl::plugin
