/*
 * Keeps one process-wide count of reserved decoded bytes behind a mutex. reserve_decoded_bytes
 * blocks on a condition variable until its request fits, then adds it. It returns a handle whose
 * deleter subtracts the same amount and wakes every waiter once the last copy is gone.
 */
#include "decode_budget.h"

#include <condition_variable>
#include <mutex>

namespace vone::photo {

namespace {

struct Budget {
    std::mutex mutex;
    std::condition_variable released;
    std::uint64_t in_flight = 0;
};

Budget& budget()
{
    static Budget shared;
    return shared;
}

} // namespace

std::shared_ptr<void const> reserve_decoded_bytes(std::uint64_t bytes)
{
    auto& b = budget();
    {
        std::unique_lock lock(b.mutex);
        // An empty budget admits any size, so a request larger than the whole budget runs alone
        // instead of waiting forever.
        b.released.wait(lock, [&] { return b.in_flight == 0 || b.in_flight + bytes <= DECODE_BUDGET_BYTES; });
        b.in_flight += bytes;
    }
    return std::shared_ptr<void const>(static_cast<void const*>(&b), [bytes](void const*) {
        auto& owner = budget();
        {
            std::lock_guard lock(owner.mutex);
            owner.in_flight -= bytes;
        }
        owner.released.notify_all();
    });
}

std::uint64_t decoded_bytes_in_flight()
{
    auto& b = budget();
    std::lock_guard lock(b.mutex);
    return b.in_flight;
}

} // namespace vone::photo
