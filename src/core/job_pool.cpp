/*
 * JobPool runs each submitted job on a detached worker thread. It wakes an idle worker when idle
 * workers cover the queued jobs, and starts a new thread otherwise. A worker left idle for
 * idle_timeout exits. SerialQueue runs jobs one at a time, in submission order, on the single
 * thread it owns. Both pop a job under their mutex and run it unlocked. Both destructors let the
 * queued jobs finish before returning.
 */
#include "job_pool.h"

namespace vone::core {

JobPool::JobPool(std::chrono::milliseconds idle_timeout)
    : m_idle_timeout(idle_timeout)
{
}

JobPool::~JobPool()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
    // Workers still use this object's members, so the destructor must not return before the last
    // one has left worker_loop.
    m_all_done.wait(lock, [&] { return m_running_threads == 0; });
}

void JobPool::submit(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // For example, with two idle workers and the queue now holding two jobs, one wake suffices;
    // with one idle worker and two jobs queued, a new thread starts.
    if (m_idle >= m_jobs.size()) {
        m_wake.notify_one();
        return;
    }
    // The count rises under the lock before the thread exists, so a destructor running meanwhile
    // still waits for this worker.
    ++m_running_threads;
    std::thread(&JobPool::worker_loop, this).detach();
}

void JobPool::worker_loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // release what the job captured before taking the lock again
            lock.lock();
            continue;
        }
        if (m_stopping)
            break;
        ++m_idle;
        // m_idle is raised for exactly the time of the wait, so submit counts only workers able to
        // take a job; a timeout with no job and no stop ends the worker.
        bool const woken = m_wake.wait_for(lock, m_idle_timeout, [&] { return !m_jobs.empty() || m_stopping; });
        --m_idle;
        if (!woken)
            break;
    }
    // The last worker to exit wakes the destructor, which is waiting for the count to reach zero.
    if (--m_running_threads == 0)
        m_all_done.notify_all();
}

SerialQueue::SerialQueue()
    : m_thread(&SerialQueue::loop, this)
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // join returns only once loop has emptied the queue, so jobs submitted before destruction
    // still run.
    m_thread.join();
}

void SerialQueue::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return !m_jobs.empty() || m_stopping; });
        // After the wait, an empty queue can only mean m_stopping was set, so this is the sole
        // exit from the loop.
        if (m_jobs.empty())
            return;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

} // namespace vone::core
