// The table of wrong PINs per client address, the lock-outs it decides, the budget of wrong PINs that
// one start's PIN may receive from all addresses together, and the addresses already paired.
#pragma once

#include <chrono>
#include <cstdint>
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
// Wrong PINs from all addresses together that the PIN of one start may receive. A client that changes
// its address on the local network escapes the lock of each address; past this budget the PIN is
// replaced by a long one instead of locking everyone out, so a storm of guesses can neither find the
// PIN nor keep the user's phone away.
inline constexpr std::uint32_t START_PIN_FAILURE_BUDGET = 30;
// Addresses whose wrong PINs are remembered; beyond it an address not locked out (else the one whose
// lock ends first) is forgotten, so a storm from ever new addresses cannot grow the table for good.
inline constexpr std::size_t FAILURE_RECORD_LIMIT = 4096;
// Addresses remembered as paired; beyond it the longest unused pairing is forgotten.
inline constexpr std::size_t PAIRED_ADDRESS_LIMIT = 64;

// The PIN a request is judged against, copied from the server's state with the request's other values.
struct PinInForce {
    std::string pin;
    // The start of the server that drew it: pairings and the budget belong to one start.
    std::uint64_t start = 0;
    // True for the start's own PIN, which the budget guards; false for the long PIN that replaced it.
    bool budgeted = true;
};

enum class PinVerdict {
    LockedOut, // 429: the address is locked; the PIN was not looked at
    Refused,   // 403: missing, empty or wrong
    Accepted,
    Spent,     // the start's PIN has had its budget of wrong PINs: nothing more is compared with it
};

struct PinFailureRecord {
    std::optional<MonotonicTime> locked_until;
    std::uint32_t failures = 0;
};

class PinFailureTable {
public:
    using Clock = std::function<MonotonicTime()>;

    explicit PinFailureTable(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Decides one request: the lock-out check, the comparison and the counting happen in one section
    // of the failure lock, so parallel requests cannot all be compared before the failures that should
    // lock them out are recorded. Only a present, non-empty wrong PIN is counted; a right one removes
    // the address's record and pairs the address with that PIN, which it may go on using after the
    // PIN in force has been replaced (a phone whose page is open keeps working). A wrong PIN from a
    // paired address ends its pairing. A request judged against the PIN of an earlier start is refused.
    PinVerdict check(std::string const& address, std::optional<std::string_view> given, PinInForce const& expected);

    // The address's record, for tests.
    std::optional<PinFailureRecord> record(std::string const& address) const;

private:
    struct Pairing {
        std::string pin;
        std::uint64_t last_use = 0;
    };

    void count_failure(std::string const& address, MonotonicTime now, bool budgeted);
    void forget_one_record(std::string const& kept);
    void pair(std::string const& address, std::string const& pin);

    Clock m_clock;
    mutable std::mutex m_lock;
    std::map<std::string, PinFailureRecord> m_records;
    std::uint64_t m_start = 0;
    std::uint32_t m_budget_used = 0; // wrong PINs of all addresses against the start's PIN
    std::map<std::string, Pairing> m_paired;
    std::uint64_t m_uses = 0;
};

// The server's table, made on first use and kept for the life of the process.
PinFailureTable& quick_drop_pin_failures();

} // namespace vone::lan
