/*
 * Counts open connections in a mutex-guarded total and a per-address map. try_acquire raises both
 * counts and returns a shared_ptr whose deleter calls release, which lowers them again and erases
 * an address at zero.
 */
#include "client_slots.h"

namespace vone::core {

ClientSlots::ClientSlots(std::size_t total_limit, std::size_t per_client_limit)
    : m_total_limit(total_limit)
    , m_per_client_limit(per_client_limit)
{
}

std::optional<ClientSlots::Slot> ClientSlots::try_acquire(std::string const& address)
{
    {
        std::lock_guard lock(m_lock);
        // count() is checked first so a refused address never gains a zero entry through
        // operator[].
        auto const current = m_per_client.count(address) ? m_per_client[address] : 0;
        if (m_total >= m_total_limit || current >= m_per_client_limit)
            return std::nullopt;
        ++m_total;
        m_per_client[address] = current + 1;
    }
    return Slot(static_cast<void*>(this), [this, address](void*) { release(address); });
}

void ClientSlots::release(std::string const& address)
{
    std::lock_guard lock(m_lock);
    --m_total;
    if (auto found = m_per_client.find(address); found != m_per_client.end() && --found->second == 0)
        m_per_client.erase(found);
}

std::size_t ClientSlots::active() const
{
    std::lock_guard lock(m_lock);
    return m_total;
}

} // namespace vone::core
