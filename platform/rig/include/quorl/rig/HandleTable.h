#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Handles given out by the stand-ins: numbers looked up in one table per process. A released
// handle stays known as released, so a late call on it is reported in the trace ("use after
// release", "double release") instead of touching freed memory.
namespace quorl::rig {

class HandleTable
{
public:
    struct Object
    {
        virtual ~Object() = default;
    };

    static HandleTable &instance();

    // kind and origin must be string literals: they outlive every entry.
    uintptr_t add(const char *kind, std::shared_ptr<Object> object, const char *origin);
    // The live object, or null with an error line (unknown, released, wrong kind; null handle
    // only when the handle is required).
    std::shared_ptr<Object> find(uintptr_t handle, const char *kind, const char *function, bool required = true);
    // The live object of that kind, or null; writes nothing (for describing arguments).
    std::shared_ptr<Object> peek(uintptr_t handle, const char *kind) const;
    // Marks the handle released and hands back the object for the caller's clean-up, or null with
    // an error line ("double release" and the like). A null handle is ignored.
    std::shared_ptr<Object> release(uintptr_t handle, const char *kind, const char *function);
    // "video#7", "null" or "unknown#0x…".
    std::string describe(uintptr_t handle) const;
    // "alive at shutdown" lines for live handles not reported yet; only those of `kind` when given
    // (a library unloaded before the process ends).
    void reportAlive(const char *kind = nullptr);
    // Live handles of that kind.
    int liveCount(const char *kind) const;

private:
    struct Entry
    {
        const char *kind;
        const char *origin;
        std::shared_ptr<Object> object;  // null once released
        bool reported = false;
    };

    std::string describeLocked(uintptr_t handle) const;
    // What is wrong with using the handle as that kind (whenReleased for a released one), or null
    // for a live handle of that kind.
    const char *problemLocked(uintptr_t handle, const char *kind, const char *whenReleased) const;

    mutable std::mutex m_mutex;
    uintptr_t m_next = 1;
    std::unordered_map<uintptr_t, Entry> m_entries;
    std::deque<uintptr_t> m_released;  // oldest first; only the latest 100000 are remembered
};

}  // namespace quorl::rig
