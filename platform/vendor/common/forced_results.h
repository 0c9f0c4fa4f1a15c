#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quorl::standin {

// Results a test forces on named entry points, returned instead of what the
// device would answer.
class ForcedResults {
 public:
  // Forces `result` on the next `times` calls of `function` (below 0: on every call).
  void force(const std::string& function, int result, int times = -1);
  // Lets `function` answer as the device would again.
  void release(const std::string& function);
  // The result forced on this call of `function`, counted down; nothing when none.
  std::optional<int> take(const std::string& function);
  void clear();

  // For libraries whose success is 0: forcing 0 releases, and 0 means "not forced".
  void set(const std::string& function, int result);
  int get(const std::string& function) { return take(function).value_or(0); }

 private:
  struct Forced {
    int result;
    int remaining;  // below 0: every call
  };

  std::mutex m_mutex;
  std::map<std::string, Forced> m_forced;
};

}  // namespace quorl::standin
