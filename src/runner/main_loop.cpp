/*
 * Keeps a mutex-guarded queue of functions and runs them one at a time on the thread inside run().
 * post() wakes that thread, and quit() makes run() return.
 */
#include "main_loop.h"

namespace vone::runner {

void MainLoop::post(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(fn));
    m_wake.notify_one();
}

void MainLoop::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quitting || !m_queue.empty(); });
        // Quitting takes priority over queued work, so functions still queued when quit is seen
        // never run.
        if (m_quitting)
            return;
        auto fn = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        fn();
        fn = nullptr; // release what the function captured before taking the lock again
        lock.lock();
    }
}

void MainLoop::quit()
{
    std::lock_guard lock(m_mutex);
    m_quitting = true;
    m_wake.notify_one();
}

} // namespace vone::runner
