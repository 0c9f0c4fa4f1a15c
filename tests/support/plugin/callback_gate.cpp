#include "callback_gate.h"

#include <chrono>

namespace quorl::test {

CallbackGate::CallbackGate(CallbackRecorder& recorder)
    : m_held(m_entered.get_future().share()), m_released(m_release.get_future().share()) {
  recorder.setOnEvent([this](const RecordedEvent&) {
    if (!m_first.exchange(false))
      return;
    m_entered.set_value();
    m_released.wait();
    m_returned = true;
  });
}

void CallbackGate::waitUntilHeld() const { m_held.wait(); }

CallbackGate::StopOutcome CallbackGate::stopWhileHeld(const std::function<int()>& stop) {
  waitUntilHeld();
  std::promise<void> calling;
  auto stopped = std::async(std::launch::async, [&] {
    StopOutcome outcome;
    calling.set_value();
    outcome.result = stop();
    outcome.callbackReturnedFirst = m_returned.load();
    return outcome;
  });
  // Time counts from the stop's call, not from asking for its thread, which a busy machine may
  // start late: a stop that has not returned 50 ms into its call waits for the callback.
  calling.get_future().wait();
  const bool waited = stopped.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
  m_release.set_value();
  StopOutcome outcome = stopped.get();
  outcome.waitedForCallback = waited;
  return outcome;
}

}  // namespace quorl::test
