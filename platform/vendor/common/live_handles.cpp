#include "live_handles.h"

namespace quorl::standin {

LiveHandles::LiveHandles(Trace& trace) : m_trace(trace) { }

LiveHandles::~LiveHandles() {
  for (int handle : m_live)
    m_trace.error("handle %d still alive at shut-down", handle);
}

int LiveHandles::open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int handle = m_next++;
  m_live.insert(handle);
  return handle;
}

bool LiveHandles::isLive(int handle, const char* function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_live.count(handle))
    return true;
  m_trace.error("%s on handle %d, which is not open", function, handle);
  return false;
}

bool LiveHandles::release(int handle, const char* function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_live.erase(handle))
    return true;
  m_trace.error("%s releases handle %d, which is not open", function, handle);
  return false;
}

int LiveHandles::liveCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_live.size());
}

}  // namespace quorl::standin
