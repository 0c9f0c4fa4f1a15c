#include "forced_results.h"

namespace quorl::standin {

void ForcedResults::set(const char* function, int result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (result == 0)
    m_results.erase(function);
  else
    m_results[function] = result;
}

int ForcedResults::get(const char* function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_results.find(function);
  return found == m_results.end() ? 0 : found->second;
}

void ForcedResults::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_results.clear();
}

}  // namespace quorl::standin
