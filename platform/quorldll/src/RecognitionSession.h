#pragma once

#include "quorl/rig/Worker.h"

#include <mutex>
#include <optional>
#include <utility>

namespace quorl::dll {

// What a recognition engine of the library keeps between its init and its deinit: whether it is
// open, the last result, and the thread a recognition runs on. The engines are made once and never
// destroyed, since a recognition's thread may run until exit.
template <typename Result>
class RecognitionSession
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }

    // Ends a running recognition and forgets its result; false when the engine was not open.
    bool close()
    {
        m_run.stop();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_result.reset();
        return std::exchange(m_open, false);
    }

    bool isOpen() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }

    std::optional<Result> result() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_result;
    }

protected:
    mutable std::mutex m_mutex;
    bool m_open = false;
    std::optional<Result> m_result;
    rig::Worker m_run;
};

}  // namespace quorl::dll
