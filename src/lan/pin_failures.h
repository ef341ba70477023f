// The table of wrong PINs per client address, and the lock-outs it decides.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vone::lan {

using MonotonicTime = std::chrono::steady_clock::time_point;

inline constexpr std::uint32_t FAILURES_BEFORE_LOCK = 5;
inline constexpr std::chrono::seconds ADDRESS_LOCK { 30 };
// Wrong PINs from all addresses together: more than this many within the window lock every address.
// Without it, a client that changes its address on the local network would get unlimited tries.
inline constexpr std::size_t GLOBAL_FAILURE_BUDGET = 30;
inline constexpr std::chrono::minutes GLOBAL_FAILURE_WINDOW { 10 };
inline constexpr std::chrono::minutes GLOBAL_LOCK { 5 };

enum class PinVerdict {
    LockedOut, // 429: the address, or every address, is locked; the PIN was not looked at
    Refused,   // 403: missing, empty or wrong
    Accepted,
};

struct PinFailureRecord {
    std::optional<MonotonicTime> locked_until;
    std::uint32_t failures = 0;
};

class PinFailureTable {
public:
    using Clock = std::function<MonotonicTime()>;

    explicit PinFailureTable(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Decides one request: the lock-out check, the comparison with expected and the counting happen in
    // one section of the failure lock, so parallel requests cannot all be compared before the failures
    // that should lock them out are recorded. Only a present, non-empty wrong PIN is counted; a right
    // one removes the address's record.
    PinVerdict check(std::string const& address, std::optional<std::string_view> given, std::string_view expected);

    // The address's record, for tests.
    std::optional<PinFailureRecord> record(std::string const& address) const;

private:
    void count_failure(std::string const& address, MonotonicTime now);

    Clock m_clock;
    mutable std::mutex m_lock;
    std::map<std::string, PinFailureRecord> m_records;
    std::deque<MonotonicTime> m_recent_failures; // of all addresses, oldest first
    std::optional<MonotonicTime> m_all_locked_until;
};

// The server's table, made on first use and kept for the life of the process.
PinFailureTable& quick_drop_pin_failures();

} // namespace vone::lan
