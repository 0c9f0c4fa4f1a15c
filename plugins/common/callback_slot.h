// A family's callback and user value, stored and read as one pair.
//
// arm() stores the pair and only then marks the family active; fire() calls
// the callback with the pair it read under the same lock; disarm() marks the
// family inactive and waits for a callback in progress, so no callback of a
// disarmed family runs after disarm() returns.
#pragma once

#include <mutex>

namespace quorl::plugin {

template <class Callback>
class CallbackSlot {
 public:
  // False, changing nothing, when the slot is armed already.
  bool arm(Callback callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_armed)
      return false;
    m_callback = callback;
    m_user = user;
    m_armed = true;
    return true;
  }

  // False when the slot was not armed.
  bool disarm() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool wasArmed = m_armed;
    m_armed = false;
    return wasArmed;
  }

  bool armed() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_armed;
  }

  // Calls callback(args..., user) when armed and a callback is stored; true when it was called.
  template <class... Args>
  bool fire(Args... args) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_armed || !m_callback)
      return false;
    m_callback(args..., m_user);
    return true;
  }

 private:
  // Recursive, so that a callback that reaches its own slot does not deadlock.
  mutable std::recursive_mutex m_mutex;
  Callback m_callback = nullptr;
  void* m_user = nullptr;
  bool m_armed = false;
};

}  // namespace quorl::plugin
