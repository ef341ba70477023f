// The PINs of the transfer server: drawn from the system's random source, compared in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::lan {

// A number drawn uniformly from low to high inclusive, as decimal text. The bytes come from
// getrandom, and draws beyond the largest multiple of the range are rejected so that no value is
// more likely than another.
std::string draw_pin(std::uint32_t low, std::uint32_t high);

// Maps one 32-bit draw onto low..high, or nothing when the draw must be rejected and redrawn.
bool pin_from_draw(std::uint32_t draw, std::uint32_t low, std::uint32_t high, std::uint32_t& out);

// Whether given equals expected: same length and every byte equal, every byte looked at.
bool pins_equal(std::string_view given, std::string_view expected);

} // namespace vone::lan
