#include "drop_pin.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace vone::lan {

namespace {

std::uint64_t random_u64()
{
    std::uint64_t value = 0;
    for (;;) {
        auto const got = ::getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value))
            return value;
        if (got < 0 && errno == EINTR)
            continue;
        // Without getrandom the library's own source of the system's randomness stands in.
        std::random_device device;
        return std::uint64_t(device()) << 32 | device();
    }
}

} // namespace

bool pin_from_draw(std::uint64_t draw, std::uint64_t low, std::uint64_t high, std::uint64_t& out)
{
    std::uint64_t const range = high - low + 1;
    if (range == 0) {
        out = draw; // the whole 64-bit range
        return true;
    }
    // 2^64 mod range draws at the top would make the lowest values more likely.
    std::uint64_t const excess = (UINT64_MAX % range + 1) % range;
    if (excess != 0 && draw > UINT64_MAX - excess)
        return false;
    out = low + draw % range;
    return true;
}

std::string draw_pin(std::uint64_t low, std::uint64_t high)
{
    std::uint64_t value = 0;
    while (!pin_from_draw(random_u64(), low, high, value)) {
    }
    return std::to_string(value);
}

bool pins_equal(std::string_view given, std::string_view expected)
{
    if (given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

} // namespace vone::lan
