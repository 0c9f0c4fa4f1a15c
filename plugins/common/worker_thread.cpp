/*
 * Runs one body on a thread that stop() can wake and join. The stop flag and the condition
 * variable link stop() with sleepFor().
 */
#include "worker_thread.h"

#include <system_error>

namespace quorl::plugin {

WorkerThread::~WorkerThread() { stop(); }

bool WorkerThread::start(std::function<void()> body) {
  if (m_thread.joinable())
    return false;
  // Cleared before the thread exists, otherwise the body could see the old stop and end at once.
  m_stop = false;
  try {
    m_thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    m_stop = true;
    return false;
  }
  return true;
}

bool WorkerThread::stop() {
  if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
    return false;
  {
    // Setting the flag under the mutex keeps the wake-up from falling between sleepFor's test and
    // its wait.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
  return true;
}

bool WorkerThread::sleepFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(m_wakeMutex);
  return !m_wake.wait_for(lock, duration, [this] { return m_stop.load(); });
}

}  // namespace quorl::plugin
