// Bounds on the connections one server serves at once: in all, and per client address, so that one
// client holding its connections open cannot keep the others out.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vone::core {

class ClientSlots {
public:
    ClientSlots(std::size_t total_limit, std::size_t per_client_limit);
    ClientSlots(ClientSlots const&) = delete;
    ClientSlots& operator=(ClientSlots const&) = delete;

    // One place for a connection of address; freed when the last copy of the handle goes.
    using Slot = std::shared_ptr<void>;

    // A slot, or nothing when the server or this client is at its limit: the caller closes the
    // connection at once. The table must outlive every slot it gave.
    std::optional<Slot> try_acquire(std::string const& address);

    std::size_t active() const;

private:
    void release(std::string const& address);

    std::size_t const m_total_limit;
    std::size_t const m_per_client_limit;
    mutable std::mutex m_lock;
    std::size_t m_total = 0;
    std::map<std::string, std::size_t> m_per_client;
};

} // namespace vone::core
