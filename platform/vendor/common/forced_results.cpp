/*
 * Keeps results by function name under one mutex; take() hands out an entry, counts it down and
 * drops it after its last use.
 */
#include "forced_results.h"

namespace quorl::standin {

void ForcedResults::force(const std::string& function, int result, int times) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Forcing for 0 calls also removes what was forced earlier.
  if (times == 0)
    m_forced.erase(function);
  else
    m_forced[function] = Forced{result, times};
}

void ForcedResults::release(const std::string& function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_forced.erase(function);
}

std::optional<int> ForcedResults::take(const std::string& function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_forced.find(function);
  if (found == m_forced.end())
    return std::nullopt;
  const int result = found->second.result;
  // With times 2 the first call leaves 1 and the second erases the entry; a count below 0 is left
  // as it is. The result is copied beforehand, because erase() invalidates the iterator.
  if (found->second.remaining > 0 && --found->second.remaining == 0)
    m_forced.erase(found);
  return result;
}

void ForcedResults::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_forced.clear();
}

void ForcedResults::set(const std::string& function, int result) {
  if (result == 0)
    release(function);
  else
    force(function, result);
}

}  // namespace quorl::standin
