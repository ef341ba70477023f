// The time left until a deadline, as poll and epoll_wait take it.
#pragma once

#include <chrono>

namespace vone::core {

// Whole milliseconds from now until when, rounded up so that a wait never ends before its deadline;
// 0 once it has passed.
inline int milliseconds_until(std::chrono::steady_clock::time_point when, std::chrono::steady_clock::time_point now)
{
    if (when <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

} // namespace vone::core
