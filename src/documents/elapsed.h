// Whole milliseconds on the monotonic clock since a start instant, as the read results report them.
#pragma once

#include <chrono>
#include <cstdint>

namespace vone::docs {

inline std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start)
{
    auto const elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < 0)
        return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace vone::docs
