#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platformtest {

// Events a stand-in called back with, each with the thread it came on; a test waits for them.
template <class Event>
class EventLog
{
public:
    struct Entry
    {
        Event event;
        std::thread::id thread;
    };

    void add(const Event &event)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({event, std::this_thread::get_id()});
        m_arrived.notify_all();
    }

    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_entries.size() >= count; });
    }

    size_t size() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

    Entry at(size_t index) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.at(index);
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Entry> m_entries;
};

}  // namespace platformtest
