// Records the events a plug-in reports. Pass the recorder itself as the
// user value, with cardEvent or readerEvent as the callback.
#pragma once

#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorl::test {

struct RecordedEvent {
  int event = -1;
  int sub = -1;  // -1 for a CardEventCallback
  void* user = nullptr;
  std::thread::id thread;
  long threadId = 0;  // the kernel's id of that thread, as vendor stand-ins log it
};

class CallbackRecorder {
 public:
  static void cardEvent(int event, void* user);
  static void readerEvent(int type, int sub, void* user);

  // Called on the plug-in's thread for every event, after it was recorded.
  void setOnEvent(std::function<void(const RecordedEvent&)> onEvent);

  QVector<RecordedEvent> events() const;
  int count() const;
  int count(int event, int sub = -1) const;
  // Waits until `count` events in all were recorded; false at the deadline.
  bool waitForCount(int count, int timeoutMs = 5000) const;
  void clear();

 private:
  void record(int event, int sub, void* user);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  QVector<RecordedEvent> m_events;
  std::function<void(const RecordedEvent&)> m_onEvent;
};

}  // namespace quorl::test
