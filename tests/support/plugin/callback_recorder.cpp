/*
 * Collects plug-in callbacks from whichever threads they arrive on. The static callbacks get the
 * recorder back from the user pointer and pass the event to record(), which stores it, wakes
 * waiting tests and then runs the hook. One mutex guards both the events and the hook.
 */
#include "callback_recorder.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace quorl::test {

void CallbackRecorder::cardEvent(int event, void* user) {
  static_cast<CallbackRecorder*>(user)->record(event, -1, user);
}

void CallbackRecorder::readerEvent(int type, int sub, void* user) {
  static_cast<CallbackRecorder*>(user)->record(type, sub, user);
}

void CallbackRecorder::setOnEvent(std::function<void(const RecordedEvent&)> onEvent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onEvent = std::move(onEvent);
}

void CallbackRecorder::record(int event, int sub, void* user) {
  // Both thread ids are read here because this still runs on the thread that made the callback.
  const RecordedEvent recorded{event, sub, user, std::this_thread::get_id(), static_cast<long>(::syscall(SYS_gettid))};
  std::function<void(const RecordedEvent&)> onEvent;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.append(recorded);
    // The hook is copied under the lock but called after its release. It may block or query the
    // recorder, which would deadlock if the mutex were still held.
    onEvent = m_onEvent;
  }
  m_changed.notify_all();
  if (onEvent)
    onEvent(recorded);
}

QVector<RecordedEvent> CallbackRecorder::events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

int CallbackRecorder::count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events.size();
}

int CallbackRecorder::count(int event, int sub) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = 0;
  // With events (3, 1) and (3, 2), count(3) gives 2 and count(3, 1) gives 1.
  for (const RecordedEvent& e : m_events)
    n += e.event == event && (sub == -1 || e.sub == sub) ? 1 : 0;
  return n;
}

bool CallbackRecorder::waitForCount(int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The condition is checked before sleeping, so events recorded earlier count as well.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_events.size() >= count; });
}

void CallbackRecorder::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_events.clear();
}

}  // namespace quorl::test
