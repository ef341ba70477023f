#include "pin_failures.h"

#include "drop_pin.h"

namespace vone::lan {

PinFailureTable::PinFailureTable(Clock clock)
    : m_clock(std::move(clock))
{
}

PinVerdict PinFailureTable::check(std::string const& address, std::optional<std::string_view> given,
    std::string_view expected)
{
    std::lock_guard lock(m_lock);
    auto const now = m_clock();
    if (m_all_locked_until) {
        if (now < *m_all_locked_until)
            return PinVerdict::LockedOut;
        m_all_locked_until.reset();
        m_recent_failures.clear();
    }
    if (auto found = m_records.find(address); found != m_records.end() && found->second.locked_until) {
        if (now < *found->second.locked_until)
            return PinVerdict::LockedOut;
        found->second = PinFailureRecord {};
    }
    if (given && pins_equal(*given, expected)) {
        m_records.erase(address);
        return PinVerdict::Accepted;
    }
    if (given && !given->empty())
        count_failure(address, now);
    return PinVerdict::Refused;
}

void PinFailureTable::count_failure(std::string const& address, MonotonicTime now)
{
    auto& record = m_records[address];
    ++record.failures;
    if (record.failures >= FAILURES_BEFORE_LOCK)
        record.locked_until = now + ADDRESS_LOCK;

    while (!m_recent_failures.empty() && now - m_recent_failures.front() >= GLOBAL_FAILURE_WINDOW)
        m_recent_failures.pop_front();
    m_recent_failures.push_back(now);
    if (m_recent_failures.size() > GLOBAL_FAILURE_BUDGET) {
        m_all_locked_until = now + GLOBAL_LOCK;
        m_recent_failures.clear();
    }
}

std::optional<PinFailureRecord> PinFailureTable::record(std::string const& address) const
{
    std::lock_guard lock(m_lock);
    auto const found = m_records.find(address);
    if (found == m_records.end())
        return std::nullopt;
    return found->second;
}

PinFailureTable& quick_drop_pin_failures()
{
    static PinFailureTable table;
    return table;
}

} // namespace vone::lan
