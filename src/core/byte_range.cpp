/*
 * Works out which span of a file to send for an optional Range header value. Absent values, values
 * that are not "bytes=", and empty requests all fall back to the whole file. Starts and ends are
 * clamped to the last byte instead of being refused.
 */
#include "byte_range.h"

#include "ascii_text.h"

#include <charconv>

namespace vone::core {

namespace {

// An unsigned decimal number, optionally led by "+", filling the whole text.
std::optional<std::uint64_t> parse_unsigned(std::string_view text)
{
    // from_chars takes no sign, so a leading "+" is stripped here. A value too large for 64 bits
    // fails as out of range.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// For an empty file, last stays 0 instead of wrapping around to the largest value.
ByteRange whole(std::uint64_t size) { return ByteRange { false, 0, size == 0 ? 0 : size - 1, size }; }

ByteRange part(std::uint64_t first, std::uint64_t last, std::uint64_t size)
{
    // The length counts both ends: first 10 and last 19 give 10 bytes.
    return ByteRange { true, first, last, size == 0 ? 0 : last - first + 1 };
}

} // namespace

ByteRange resolve_byte_range(std::optional<std::string_view> range, std::uint64_t size)
{
    static constexpr std::string_view UNIT = "bytes=";
    if (!range)
        return whole(size);
    auto const value = trim_ascii(*range);
    if (value.size() < UNIT.size() || value.substr(0, UNIT.size()) != UNIT)
        return whole(size);
    auto const spec = value.substr(UNIT.size());
    // A spec with no dash is read as "0-", which gives the whole file as a partial answer.
    std::string_view first_part = "0";
    std::string_view second_part;
    if (auto const dash = spec.find('-'); dash != std::string_view::npos) {
        first_part = spec.substr(0, dash);
        second_part = spec.substr(dash + 1);
    }
    first_part = trim_ascii(first_part);
    second_part = trim_ascii(second_part);
    std::uint64_t const last = size == 0 ? 0 : size - 1;

    // An empty start means a suffix range. For a 1000-byte file, "bytes=-500" gives bytes 500 to
    // 999, and "bytes=-5000" gives all 1000. A suffix that does not parse falls through to the
    // general case.
    if (first_part.empty()) {
        auto const suffix = parse_unsigned(second_part);
        if (suffix && *suffix >= 1) {
            if (size == 0)
                return part(0, 0, 0);
            auto const count = std::min(*suffix, size);
            return part(size - count, last, size);
        }
        if (suffix)
            return whole(size); // "bytes=-0" asks for nothing that can be sent
    }

    // A start that does not parse counts as 0. For a 1000-byte file, "bytes=2000-" starts at 999
    // and sends one byte.
    auto const first = std::min(parse_unsigned(first_part).value_or(0), last);
    std::uint64_t end = last;
    if (!second_part.empty())
        end = std::min(parse_unsigned(second_part).value_or(last), last);
    // For example, "bytes=50-10" gives end 10, which is before first 50.
    if (end < first)
        return whole(size);
    return part(first, end, size);
}

} // namespace vone::core
