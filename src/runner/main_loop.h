// MainLoop: stands in for the toolkit's main loop in the runner. Functions posted to the "UI thread"
// run on the thread that calls run(), in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vone::runner {

class MainLoop {
public:
    // Callable from any thread.
    void post(std::function<void()> fn);

    // Runs posted functions until quit() has been called.
    void run();

    // Callable from any thread, the loop's own included; run() returns after the function it runs.
    void quit();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_quitting = false;
};

} // namespace vone::runner
