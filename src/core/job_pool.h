// JobPool: runs jobs on worker threads that are started on demand, so that a long job never makes
// another wait for a free thread. Idle workers end after a while; the destructor waits for all jobs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vone::core {

class JobPool {
public:
    explicit JobPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
    JobPool(JobPool const&) = delete;
    JobPool& operator=(JobPool const&) = delete;
    ~JobPool();

    void submit(std::function<void()> job);

private:
    void worker_loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_all_done;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_idle = 0;
    std::size_t m_running_threads = 0;
    bool m_stopping = false;
    std::chrono::milliseconds m_idle_timeout;
};

// SerialQueue: one thread that runs its jobs one at a time, in the order they were queued.
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(SerialQueue const&) = delete;
    SerialQueue& operator=(SerialQueue const&) = delete;
    ~SerialQueue(); // runs what is queued, then joins

    void submit(std::function<void()> job);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vone::core
