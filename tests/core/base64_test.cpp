/*
 * Tests the Base64 encoder and decoder. The standard vectors round-trip both ways, and each
 * non-canonical text is refused with an exact message.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

using namespace vone::core;

// RFC 4648, section 10.
TEST(Base64, EncodesTheRfcVectors)
{
    struct Case {
        std::string_view input, expected;
    };
    constexpr Case cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(base64_encode(c.input), c.expected);
        EXPECT_EQ(base64_decode(c.expected).value(), c.input);
    }
    // FB FF splits into the 6-bit groups 62, 63 and 60. These use both '+' and '/', and the
    // leftover two zero bits give one '='.
    EXPECT_EQ(base64_encode(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(Base64, DecodesOnlyCanonicalText)
{
    struct Case {
        std::string_view input, error;
    };
    // The error texts name a byte value and a zero-based offset. In "aGVs bG8h" the space is byte
    // 32 at offset 4.
    constexpr Case cases[] = {
        { "aGVsbG8", "Invalid padding" },                       // "=" missing
        { "Zg===", "Invalid padding" },
        { "Zm9v=", "Invalid padding" },
        { "data:image/png;base64,aGk=", "Invalid symbol 58, offset 4." },
        { "aGVs bG8h", "Invalid symbol 32, offset 4." },
        { "aGVsbG8h\n", "Invalid symbol 10, offset 8." },
        { "Zg==Zg==", "Invalid symbol 61, offset 2." },
        { "Zm9vY", "Invalid input length: 5" },
        { "Zh==", "Invalid last symbol 104, offset 1." },     // unused bits set
        { "Zm9=", "Invalid last symbol 57, offset 2." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto const decoded = base64_decode(c.input);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text, c.error);
    }
    EXPECT_EQ(base64_decode("aGVsbG8h").value(), "hello!");
}
