#include "callback_gate.h"

#include <chrono>

namespace quorl::test {

CallbackGate::CallbackGate(CallbackRecorder& recorder) : m_released(m_release.get_future().share()) {
  recorder.setOnEvent([this](const RecordedEvent&) {
    if (!m_first.exchange(false))
      return;
    m_entered.set_value();
    m_released.wait();
    m_returned = true;
  });
}

CallbackGate::StopOutcome CallbackGate::stopWhileHeld(const std::function<int()>& stop) {
  m_entered.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] {
    StopOutcome outcome;
    outcome.result = stop();
    outcome.callbackReturnedFirst = m_returned.load();
    return outcome;
  });
  const bool waited = stopped.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
  m_release.set_value();
  StopOutcome outcome = stopped.get();
  outcome.waitedForCallback = waited;
  return outcome;
}

}  // namespace quorl::test
