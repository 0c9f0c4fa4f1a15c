// The worker of a plug-in family that watches its device and reports through
// one callback: a WorkerThread and a CallbackSlot started and stopped together.
//
// start() refuses a null callback, a second start and a thread that cannot be
// created; stop() disarms the callback before it joins the thread, so that no
// callback runs after stop() returns.
#pragma once

#include "callback_slot.h"
#include "worker_thread.h"

#include <chrono>
#include <functional>

namespace quorl::plugin {

template <class Callback>
class CallbackWorker {
 public:
  bool start(Callback callback, void* user, std::function<void()> body) {
    if (!callback || m_worker.running() || !m_callback.arm(callback, user))
      return false;
    if (m_worker.start(std::move(body)))
      return true;
    m_callback.disarm();
    return false;
  }

  // False when no worker runs.
  bool stop() {
    if (!m_worker.running())
      return false;
    m_callback.disarm();
    return m_worker.stop();
  }

  bool running() const { return m_worker.running(); }
  bool stopRequested() const { return m_worker.stopRequested(); }
  bool sleepFor(std::chrono::milliseconds duration) { return m_worker.sleepFor(duration); }

  // Calls the callback with (args..., user) unless a stop has begun.
  template <class... Args>
  bool fire(Args... args) {
    return m_callback.fire(args...);
  }

 private:
  WorkerThread m_worker;
  CallbackSlot<Callback> m_callback;
};

}  // namespace quorl::plugin
