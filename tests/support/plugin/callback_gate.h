// Holds the first callback a recorder sees until the test lets it go, so that
// a test can stop a plug-in while a callback runs and see that the stop waits
// for it: no callback may run after a stop or Deinit* returns.
#pragma once

#include "callback_recorder.h"

#include <atomic>
#include <functional>
#include <future>

namespace quorl::test {

class CallbackGate {
 public:
  // Installs itself as the recorder's event hook.
  explicit CallbackGate(CallbackRecorder& recorder);

  struct StopOutcome {
    int result = 0;                  // what the stop returned
    bool waitedForCallback = false;  // it did not return while the callback was held
    bool callbackReturnedFirst = false;
  };
  // Waits until the first callback is held.
  void waitUntilHeld() const;
  // Waits until the first callback is held, runs `stop` on another thread,
  // and once that thread is inside `stop`, lets the callback go and waits for
  // the stop.
  StopOutcome stopWhileHeld(const std::function<int()>& stop);

 private:
  std::atomic<bool> m_first{true};
  std::promise<void> m_entered;
  std::shared_future<void> m_held;
  std::promise<void> m_release;
  std::shared_future<void> m_released;
  std::atomic<bool> m_returned{false};
};

}  // namespace quorl::test
