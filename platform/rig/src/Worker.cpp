#include "quorl/rig/Worker.h"

namespace quorl::rig {

struct Worker::Token::State {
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

void Worker::start(std::function<void(const Token &)> body)
{
    stop();
    m_state = std::make_shared<Token::State>();
    m_thread = std::thread([token = Token(m_state), body = std::move(body)] { body(token); });
}

void Worker::stop()
{
    if (!m_state)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    m_state.reset();
}

}  // namespace quorl::rig
