/*
 * Judges PIN requests under one mutex, using per-address failure records, a per-start budget of
 * wrong PINs and a map of paired addresses. check runs its steps in a fixed order: start,
 * lock-out, pairing, budget, comparison, counting. The private helpers run only inside check,
 * under its lock.
 */
#include "pin_failures.h"

#include "drop_pin.h"

#include <algorithm>

namespace vone::lan {

PinFailureTable::PinFailureTable(Clock clock)
    : m_clock(std::move(clock))
{
}

PinVerdict PinFailureTable::check(std::string const& address, std::optional<std::string_view> given,
    PinInForce const& expected)
{
    std::lock_guard lock(m_lock);
    // A newer start resets the budget and every pairing, while failure records and lock-outs carry
    // over.
    if (expected.start < m_start)
        return PinVerdict::Refused; // copied before the server was started again
    if (expected.start > m_start) {
        m_start = expected.start;
        m_budget_used = 0;
        m_paired.clear();
    }
    auto const now = m_clock();
    if (auto found = m_records.find(address); found != m_records.end() && found->second.locked_until) {
        if (now < *found->second.locked_until)
            return PinVerdict::LockedOut;
        // An expired lock erases the whole record, so the address starts again from zero failures.
        m_records.erase(found);
    }
    // Pairings are checked before the budget, so a paired phone still gets in after the start's
    // PIN is Spent.
    if (auto paired = m_paired.find(address); given && paired != m_paired.end() && pins_equal(*given, paired->second.pin)) {
        paired->second.last_use = ++m_uses;
        return PinVerdict::Accepted;
    }
    if (expected.budgeted && m_budget_used >= START_PIN_FAILURE_BUDGET)
        return PinVerdict::Spent;
    if (given && pins_equal(*given, expected.pin)) {
        m_records.erase(address);
        pair(address, expected.pin);
        return PinVerdict::Accepted;
    }
    // A missing or empty PIN is refused without costing the address or the budget anything.
    if (given && !given->empty()) {
        count_failure(address, now, expected.budgeted);
        m_paired.erase(address);
    }
    return PinVerdict::Refused;
}

void PinFailureTable::count_failure(std::string const& address, MonotonicTime now, bool budgeted)
{
    auto& record = m_records[address];
    ++record.failures;
    // With 5 failures before a lock, the fifth wrong PIN locks the address for 30 seconds from
    // now.
    if (record.failures >= FAILURES_BEFORE_LOCK)
        record.locked_until = now + ADDRESS_LOCK;
    if (budgeted)
        ++m_budget_used;
    // The address just counted is passed as kept, so its own record is never the one dropped.
    if (m_records.size() > FAILURE_RECORD_LIMIT)
        forget_one_record(address);
}

void PinFailureTable::forget_one_record(std::string const& kept)
{
    // Records without a lock sort first, then by the end of their lock.
    auto const lock_end = [](PinFailureRecord const& r) { return r.locked_until.value_or(MonotonicTime::min()); };
    auto chosen = m_records.end();
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        // The strict comparison keeps the first of equal candidates, so among unlocked records the
        // smallest address in map order goes.
        if (it->first != kept && (chosen == m_records.end() || lock_end(it->second) < lock_end(chosen->second)))
            chosen = it;
    }
    if (chosen != m_records.end())
        m_records.erase(chosen);
}

void PinFailureTable::pair(std::string const& address, std::string const& pin)
{
    // m_uses only grows, so the pairing just made holds the largest last_use and is never the one
    // evicted.
    m_paired[address] = Pairing { pin, ++m_uses };
    if (m_paired.size() <= PAIRED_ADDRESS_LIMIT)
        return;
    auto const oldest = std::min_element(m_paired.begin(), m_paired.end(),
        [](auto const& a, auto const& b) { return a.second.last_use < b.second.last_use; });
    m_paired.erase(oldest);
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
