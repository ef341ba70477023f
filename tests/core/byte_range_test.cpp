/*
 * Checks resolve_byte_range on a table of Range header texts. Each text is resolved against a file
 * size and compared with the expected partial flag, first byte, last byte and length. A failure
 * message names the header and the size.
 */
#include "core/byte_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vone::core::resolve_byte_range;

// One row: the header (nullopt for a request without one), the file size and the expected result.
// For a non-empty file, length is last - first + 1, so 10-19 gives 10.
struct RangeCase {
    std::optional<std::string> header;
    std::uint64_t size;
    bool partial;
    std::uint64_t first;
    std::uint64_t last;
    std::uint64_t length;
};

TEST(ByteRange, ResolvesEveryFormAgainstTheFileSize)
{
    // A suffix form counts back from the end, so bytes=-100 of 1000 gives first 1000 - 100 = 900,
    // last 999 and length 100. A start past the end, as in bytes=5000-, is expected to clamp to
    // the last byte, 999, with length 1.
    RangeCase const cases[] = {
        { std::nullopt, 1000, false, 0, 999, 1000 },
        { "bytes=0-", 1000, true, 0, 999, 1000 },
        { "bytes=0-99", 1000, true, 0, 99, 100 },
        { "bytes=100-", 1000, true, 100, 999, 900 },
        { "  bytes=10-19  ", 1000, true, 10, 19, 10 },
        { "bytes= 10 - 19 ", 1000, true, 10, 19, 10 },
        { "bytes=+10-+19", 1000, true, 10, 19, 10 },
        { "bytes=500-100", 1000, false, 0, 999, 1000 },
        { "bytes=abc", 1000, true, 0, 999, 1000 },
        { "bytes=abc-5", 1000, true, 0, 5, 6 },
        { "bytes=5-abc", 1000, true, 5, 999, 995 },
        { "bytes=5000-", 1000, true, 999, 999, 1 },
        { "bytes=5000-6000", 1000, true, 999, 999, 1 },
        { "bytes=0-5000", 1000, true, 0, 999, 1000 },
        { "bytes=0-1,5-9", 1000, true, 0, 999, 1000 },
        { "bytes=", 1000, true, 0, 999, 1000 },
        { "items=0-10", 1000, false, 0, 999, 1000 },
        { "Bytes=0-10", 1000, false, 0, 999, 1000 },
        { "byte=0", 1000, false, 0, 999, 1000 },
        { "bytes=-0x5", 1000, true, 0, 999, 1000 },
        // Suffix ranges are the last bytes of the file.
        { "bytes=-100", 1000, true, 900, 999, 100 },
        { "bytes=-1", 1000, true, 999, 999, 1 },
        { "bytes=-1000", 1000, true, 0, 999, 1000 },
        { "bytes=-5000", 1000, true, 0, 999, 1000 },
        { "bytes=-0", 1000, false, 0, 999, 1000 },
        { "bytes=-", 1000, true, 0, 999, 1000 },
        // An empty file has nothing to send in any case.
        { std::nullopt, 0, false, 0, 0, 0 },
        { "bytes=0-", 0, true, 0, 0, 0 },
        { "bytes=10-20", 0, true, 0, 0, 0 },
        { "bytes=-5", 0, true, 0, 0, 0 },
        { "bytes=-0", 0, false, 0, 0, 0 },
        // Values past 64 bits do not parse.
        { "bytes=99999999999999999999-", 1000, true, 0, 999, 1000 },
        { "bytes=0-18446744073709551615", 1000, true, 0, 999, 1000 },
    };
    for (auto const& c : cases) {
        // The view points into c.header, which lives until this iteration's call has returned.
        auto const header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        auto const range = resolve_byte_range(header, c.size);
        auto const label = c.header.value_or("(none)") + " of " + std::to_string(c.size);
        EXPECT_EQ(range.partial, c.partial) << label;
        EXPECT_EQ(range.first, c.first) << label;
        EXPECT_EQ(range.last, c.last) << label;
        EXPECT_EQ(range.length, c.length) << label;
    }
}

} // namespace
