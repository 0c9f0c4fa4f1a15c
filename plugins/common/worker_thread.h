// The worker thread of a plug-in: one thread at a time, an atomic stop flag,
// and sleeps that a stop cuts short. Stop joins the thread, so the worker's
// last use of the instance happens before stop() returns.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorl::plugin {

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  // Runs `body` on a new thread. False when a thread is already stored or the
  // thread could not be created (then nothing runs).
  bool start(std::function<void()> body);
  // Sets the stop flag, wakes a sleep and joins. False when no thread is
  // stored, or when called on the worker itself (it cannot join itself).
  bool stop();

  bool running() const { return m_thread.joinable(); }
  bool stopRequested() const { return m_stop.load(); }
  // Sleeps up to `duration`; returns early, false, once a stop is requested.
  bool sleepFor(std::chrono::milliseconds duration);

 private:
  std::thread m_thread;
  std::atomic<bool> m_stop{true};
  std::mutex m_wakeMutex;
  std::condition_variable m_wake;
};

}  // namespace quorl::plugin
