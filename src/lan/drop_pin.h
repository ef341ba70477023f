// The PINs of the transfer server: drawn from the system's random source, compared in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::lan {

// The PIN of each start: six digits, the length the PIN page asks for.
inline constexpr std::uint64_t START_PIN_LOW = 100000;
inline constexpr std::uint64_t START_PIN_HIGH = 999999;
// The PIN that replaces it once wrong PINs from all addresses have spent its budget: ten digits, so
// that guesses at the rate every address of a home network may make stay hopeless.
inline constexpr std::uint64_t STORM_PIN_LOW = 1000000000;
inline constexpr std::uint64_t STORM_PIN_HIGH = 9999999999;

// A number drawn uniformly from low to high inclusive, as decimal text. The bytes come from
// getrandom, and draws beyond the largest multiple of the range are rejected so that no value is
// more likely than another.
std::string draw_pin(std::uint64_t low, std::uint64_t high);

// Maps one 64-bit draw onto low..high, or nothing when the draw must be rejected and redrawn.
bool pin_from_draw(std::uint64_t draw, std::uint64_t low, std::uint64_t high, std::uint64_t& out);

// Whether given equals expected: same length and every byte equal, every byte looked at.
bool pins_equal(std::string_view given, std::string_view expected);

} // namespace vone::lan
