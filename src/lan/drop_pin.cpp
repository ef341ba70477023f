#include "drop_pin.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace vone::lan {

namespace {

std::uint32_t random_u32()
{
    std::uint32_t value = 0;
    for (;;) {
        auto const got = ::getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value))
            return value;
        if (got < 0 && errno == EINTR)
            continue;
        // Without getrandom the library's own source of the system's randomness stands in.
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    }
}

} // namespace

bool pin_from_draw(std::uint32_t draw, std::uint32_t low, std::uint32_t high, std::uint32_t& out)
{
    std::uint64_t const range = std::uint64_t(high) - low + 1;
    std::uint64_t const usable = (std::uint64_t(1) << 32) / range * range;
    if (draw >= usable)
        return false;
    out = low + static_cast<std::uint32_t>(draw % range);
    return true;
}

std::string draw_pin(std::uint32_t low, std::uint32_t high)
{
    std::uint32_t value = 0;
    while (!pin_from_draw(random_u32(), low, high, value)) {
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
