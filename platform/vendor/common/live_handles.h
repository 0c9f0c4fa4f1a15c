#pragma once

// Handles of one kind that a vendor stand-in gives out, counted in the rig's
// handle table: a call on a released handle, a double release and a handle
// still alive when the library unloads are trace errors.
namespace quorl::standin {

class LiveHandles {
 public:
  // `kind` and the origins must be string literals.
  explicit LiveHandles(const char* kind);
  ~LiveHandles();
  LiveHandles(const LiveHandles&) = delete;
  LiveHandles& operator=(const LiveHandles&) = delete;

  int open(const char* origin);
  bool isLive(int handle, const char* function);
  bool release(int handle, const char* function);
  int liveCount() const;

 private:
  const char* m_kind;
};

}  // namespace quorl::standin
