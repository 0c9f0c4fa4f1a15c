#pragma once

#include <map>
#include <mutex>
#include <string>

namespace quorl::standin {

// Results a test forces on named entry points. 0 (the default) lets the entry
// point behave as the device would; anything else is returned instead of
// doing the work.
class ForcedResults {
 public:
  void set(const char* function, int result);
  int get(const char* function);
  void clear();

 private:
  std::mutex m_mutex;
  std::map<std::string, int> m_results;
};

}  // namespace quorl::standin
