/*
 * Maps plain numbers to shared objects. add stores an object under a fresh number, find and peek
 * give it out, and release takes it away but leaves the entry, whose empty object pointer marks
 * the handle as released. problemLocked is the one test behind these lookups. One mutex guards the
 * table; the methods ending in Locked expect it to be held already, since locking it twice on one
 * thread is not allowed.
 */
#include "quorl/rig/HandleTable.h"

#include "quorl/rig/Trace.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace quorl::rig {

namespace {

constexpr size_t kMaxReleased = 100000;

std::string unknown(uintptr_t handle)
{
    char text[40];
    std::snprintf(text, sizeof text, "unknown#%#llx", static_cast<unsigned long long>(handle));
    return text;
}

}  // namespace

HandleTable &HandleTable::instance()
{
    static HandleTable *table = new HandleTable;  // lives until exit: the exit report reads it
    return *table;
}

uintptr_t HandleTable::add(const char *kind, std::shared_ptr<Object> object, const char *origin)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Counting up from 1 keeps 0 free for the null handle, and numbers are not reused, so an old
    // handle cannot come to name a new object.
    const uintptr_t handle = m_next++;
    m_entries.emplace(handle, Entry{kind, origin, std::move(object)});
    return handle;
}

std::shared_ptr<HandleTable::Object> HandleTable::find(uintptr_t handle, const char *kind, const char *function,
                                                       bool required)
{
    if (handle == 0) {
        if (required)
            trace::error("null handle", std::string(function) + " null");
        return nullptr;
    }
    // Composed under the lock but written after it, so trace output does not hold up other
    // threads.
    std::string problem;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const char *wrong = problemLocked(handle, kind, "use after release");
        // The copied shared_ptr keeps the object alive for the caller even if another thread
        // releases the handle right after.
        if (!wrong)
            return m_entries.at(handle).object;
        problem = std::string(wrong) + ": " + function + ' ' + describeLocked(handle);
    }
    trace::write("ERROR " + problem);
    return nullptr;
}

std::shared_ptr<HandleTable::Object> HandleTable::peek(uintptr_t handle, const char *kind) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return problemLocked(handle, kind, "released") ? nullptr : m_entries.at(handle).object;
}

std::shared_ptr<HandleTable::Object> HandleTable::release(uintptr_t handle, const char *kind, const char *function)
{
    if (handle == 0)
        return nullptr;
    std::string problem;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const char *wrong = problemLocked(handle, kind, "double release")) {
            problem = std::string(wrong) + ": " + function + ' ' + describeLocked(handle);
        } else {
            std::shared_ptr<Object> object = std::move(m_entries.at(handle).object);
            m_released.push_back(handle);
            // At release 100001 the oldest released handle is dropped from both containers; a late
            // call on it then reads "unknown handle" instead of "double release".
            if (m_released.size() > kMaxReleased) {
                m_entries.erase(m_released.front());
                m_released.pop_front();
            }
            return object;
        }
    }
    trace::write("ERROR " + problem);
    return nullptr;
}

const char *HandleTable::problemLocked(uintptr_t handle, const char *kind, const char *whenReleased) const
{
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return "unknown handle";
    // Kind is tested before the released state, so a released handle used as another kind reads
    // "wrong handle kind". The text is compared because equal literals may have different
    // addresses.
    if (std::strcmp(it->second.kind, kind) != 0)
        return "wrong handle kind";
    return it->second.object ? nullptr : whenReleased;
}

std::string HandleTable::describe(uintptr_t handle) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return describeLocked(handle);
}

std::string HandleTable::describeLocked(uintptr_t handle) const
{
    if (handle == 0)
        return "null";
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return unknown(handle);
    return std::string(it->second.kind) + '#' + std::to_string(handle);
}

void HandleTable::reportAlive(const char *kind)
{
    std::map<uintptr_t, std::string> alive;  // by handle, so the report keeps creation order
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &[handle, entry] : m_entries) {
            if (!entry.object || entry.reported || (kind && std::strcmp(entry.kind, kind) != 0))
                continue;
            // Set under the lock, so a handle reported for one kind is skipped by the report at
            // exit.
            entry.reported = true;
            alive.emplace(handle, describeLocked(handle) + " from " + entry.origin);
        }
    }
    for (const auto &[handle, line] : alive)
        trace::error("alive at shutdown", line);
}

int HandleTable::liveCount(const char *kind) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const auto &[handle, entry] : m_entries)
        count += entry.object && std::strcmp(entry.kind, kind) == 0 ? 1 : 0;
    return count;
}

}  // namespace quorl::rig
