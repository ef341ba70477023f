// A bound on the connections a server serves at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace vone::core {

class ConnectionCounter {
public:
    explicit ConnectionCounter(std::size_t limit)
        : m_limit(limit)
    {
    }

    // One place among the connections being served; dropping it frees the place.
    class Slot {
    public:
        explicit Slot(ConnectionCounter& counter)
            : m_counter(&counter)
        {
        }
        Slot(Slot&& other) noexcept
            : m_counter(std::exchange(other.m_counter, nullptr))
        {
        }
        Slot& operator=(Slot&&) = delete;
        Slot(Slot const&) = delete;
        ~Slot()
        {
            if (m_counter)
                m_counter->m_active.fetch_sub(1);
        }

    private:
        ConnectionCounter* m_counter;
    };

    // A slot when fewer than the limit are in use, else nothing: the caller closes the connection.
    std::optional<Slot> try_acquire()
    {
        auto current = m_active.load();
        do {
            if (current >= m_limit)
                return std::nullopt;
        } while (!m_active.compare_exchange_weak(current, current + 1));
        return std::optional<Slot>(std::in_place, *this);
    }

    std::size_t active() const { return m_active.load(); }

private:
    std::size_t const m_limit;
    std::atomic<std::size_t> m_active { 0 };
};

} // namespace vone::core
