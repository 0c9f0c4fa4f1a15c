#pragma once

#include <mutex>
#include <set>

#include "standin_trace.h"

namespace quorl::standin {

// Handles a stand-in gives out. A call on a released handle, a double release
// and a handle still alive when the library unloads are traced as errors.
class LiveHandles {
 public:
  explicit LiveHandles(Trace& trace);
  ~LiveHandles();

  int open();
  bool isLive(int handle, const char* function);
  bool release(int handle, const char* function);
  int liveCount();

 private:
  Trace& m_trace;
  std::mutex m_mutex;
  std::set<int> m_live;
  int m_next = 1;
};

}  // namespace quorl::standin
