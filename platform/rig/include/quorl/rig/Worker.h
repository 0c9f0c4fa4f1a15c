#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A thread of a stand-in (a device's own thread): it runs a body until told to stop, and stop()
// returns only when the body has ended, so no callback follows it. Stopping from inside the body
// (a callback that stops its own source) only asks the body to end. start() and stop() may be
// called from any thread.
namespace quorl::rig {

class Worker
{
public:
    class Token
    {
    public:
        struct State;

        // Waits; false when a stop was requested meanwhile.
        bool sleepFor(std::chrono::milliseconds duration) const;
        bool sleepUntil(std::chrono::steady_clock::time_point deadline) const;
        bool stopping() const;

    private:
        friend class Worker;
        explicit Token(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        std::shared_ptr<State> m_state;
    };

    Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    ~Worker();

    // Stops a body still running, then runs the new one.
    void start(std::function<void(const Token &)> body);
    // false when no body ran.
    bool stop();
    bool running() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Token::State> m_state;
    std::thread m_thread;
};

}  // namespace quorl::rig
