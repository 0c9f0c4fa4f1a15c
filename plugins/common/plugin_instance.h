// The one global instance of a plug-in and the use count of its Init*/Deinit*
// exports. `Impl` provides `int Init()` and `int Deinit()` (0 or -1).
//
// Not guarded: a host calls Init* and Deinit* of one plug-in from one thread
// at a time and never together with the plug-in's other exports.
#pragma once

#include "plugin_api.h"

#include <memory>

namespace quorl::plugin {

template <class Impl>
class PluginInstance {
 public:
  Impl* get() const { return m_instance.get(); }

  // Body of the other exports: runs `call` on the instance, or gives `fallback`
  // when there is none.
  template <class Call, class Result = int>
  auto with(Call call, Result fallback = kFail) const {
    Impl* impl = get();
    return impl ? call(*impl) : fallback;
  }
  int useCount() const { return m_useCount; }

  // Body of Init*: the first call creates the instance, later calls only count.
  int init() {
    return initWith([this] { return create(); });
  }
  // As init(), with the plug-in's own creation step (for its own log lines).
  template <class Create>
  int initWith(Create create) {
    if (m_useCount == 0 && create() != kOk)
      return kFail;
    ++m_useCount;
    return kOk;
  }

  // Body of Deinit*: the call that matches the first Init* destroys the instance.
  int deinit() {
    return deinitWith([this] { return destroy(); });
  }
  template <class Destroy>
  int deinitWith(Destroy destroy) {
    if (m_useCount <= 0)
      return kFail;
    if (m_useCount == 1 && destroy() != kOk)
      return kFail;
    --m_useCount;
    return kOk;
  }

  // Creation step: construct, then Init(); a failed Init leaves no instance.
  int create() {
    if (m_instance)
      return kFail;
    m_instance = std::make_unique<Impl>();
    if (m_instance->Init() != kOk) {
      m_instance.reset();
      return kFail;
    }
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
  std::unique_ptr<Impl> m_instance;
  int m_useCount = 0;
};

}  // namespace quorl::plugin
