/*
 * Formats system_clock times as RFC 3339 UTC text and as Unix milliseconds.
 */
#include "clock.h"

#include <cstdio>
#include <ctime>

namespace vone::core {

std::string rfc3339_utc(SystemTime time)
{
    using namespace std::chrono;
    auto const since_epoch = time.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
    auto nanos = duration_cast<nanoseconds>(since_epoch - seconds).count();
    // duration_cast truncates toward zero, so before the epoch the fraction is negative; borrowing
    // a second fixes it: -250 ms gives seconds 0 and nanos -250000000, then seconds -1 and nanos
    // 750000000, "1969-12-31T23:59:59.750".
    if (nanos < 0) {
        nanos += 1000000000;
        seconds -= std::chrono::seconds(1);
    }
    std::time_t const whole = static_cast<std::time_t>(seconds.count());
    std::tm parts { };
    ::gmtime_r(&whole, &parts);
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    if (nanos != 0) {
        // 12000000 ns is whole milliseconds, so it prints ".012".
        if (nanos % 1000000 == 0)
            length += std::snprintf(text + length, sizeof text - length, ".%03lld", static_cast<long long>(nanos / 1000000));
        else if (nanos % 1000 == 0)
            length += std::snprintf(text + length, sizeof text - length, ".%06lld", static_cast<long long>(nanos / 1000));
        else
            length += std::snprintf(text + length, sizeof text - length, ".%09lld", static_cast<long long>(nanos));
    }
    return std::string(text, length) + "+00:00";
}

std::int64_t unix_millis(SystemTime time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

} // namespace vone::core
