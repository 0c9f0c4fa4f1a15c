/*
 * Runs a body on its own thread and ends it on request. stop() sets a flag, which the body has to
 * look at through its token, by stopping() or by the answer of a sleep; a body that does neither
 * keeps stop() waiting until it returns. The worker's mutex guards which thread and state are
 * current, the state's own mutex guards the flag.
 */
#include "quorl/rig/Worker.h"

namespace quorl::rig {

struct Worker::Token::State
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

bool Worker::Token::sleepFor(std::chrono::milliseconds duration) const
{
    return sleepUntil(std::chrono::steady_clock::now() + duration);
}

bool Worker::Token::sleepUntil(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // True when the whole time passed, false as soon as stop is set, even if that was before the
    // sleep began. A body can use it as its loop condition.
    return !m_state->wake.wait_until(lock, deadline, [this] { return m_state->stop; });
}

bool Worker::Token::stopping() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stop;
}

Worker::~Worker()
{
    stop();
}

namespace {

// Asks the body to end and waits for it, unless this is the body's own thread.
void finish(const std::shared_ptr<Worker::Token::State> &state, std::thread &thread)
{
    {
        // Set under the mutex, or a sleeper that has just seen stop as false could miss the notify
        // and sleep on to its deadline.
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->stop = true;
    }
    state->wake.notify_all();
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

}  // namespace

void Worker::start(std::function<void(const Token &)> body)
{
    stop();
    auto state = std::make_shared<Token::State>();
    std::thread thread([token = Token(state), body = std::move(body)] { body(token); });
    {
        // A start on another thread may have come in between: the later one wins.
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_state, state);
        std::swap(m_thread, thread);
    }
    if (state)
        finish(state, thread);
}

bool Worker::stop()
{
    std::shared_ptr<Token::State> state;
    std::thread thread;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        state = std::move(m_state);
        thread = std::move(m_thread);
    }
    if (!state)
        return false;
    // Joined without m_mutex held, so a body that calls running() or stop() on its way out does
    // not deadlock.
    finish(state, thread);
    return true;
}

bool Worker::running() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Stays true after a body has returned by itself, until stop() takes the state away.
    return m_state != nullptr;
}

}  // namespace quorl::rig
