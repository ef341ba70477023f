/*
 * Checks three query helpers against tables of inputs. decode_query_component turns plus into a
 * blank and decodes only complete two-hex-digit escapes, leaving any other percent sign as it is.
 * query_param finds a key in the query part of a request target by exact raw comparison and
 * returns its decoded value. percent_decode decodes the same escapes but leaves plus alone.
 */
#include "core/query_decode.h"

#include <gtest/gtest.h>

namespace {

using vone::core::decode_query_component;
using vone::core::percent_decode;
using vone::core::query_param;

TEST(QueryDecode, DecodesComponents)
{
    // A percent sign not followed by two hex digits is copied, and scanning goes on at the next
    // byte: in "%%41" the first percent stays and "%41" becomes A, giving "%A".
    struct Case {
        std::string_view raw;
        std::string_view decoded;
    } const cases[] = {
        { "", "" },
        { "plain", "plain" },
        { "a+b", "a b" },
        { "%2B", "+" },
        { "%2b%2F", "+/" },
        { "%C3%A9t%C3%A9", "été" },
        { "100%", "100%" },
        { "%4", "%4" },
        { "%zz1", "%zz1" },
        { "%%41", "%A" },
        { "%2541", "%41" },
        { "%FF", "\xEF\xBF\xBD" },
        { "a%00b", std::string_view("a\0b", 3) },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decode_query_component(c.raw), c.decoded) << c.raw;
}

// Keys are compared raw and case-sensitively before any decoding, a key with no "=" is skipped,
// only the first "=" splits, and a second "?" stays inside the value before it instead of starting
// a new query.
TEST(QueryDecode, FindsTheFirstMatchingRawKey)
{
    struct Case {
        std::string_view target;
        std::string_view key;
        std::optional<std::string> value;
    } const cases[] = {
        { "/stream?path=%2Fa.mp4&token=ab", "path", "/a.mp4" },
        { "/stream?path=%2Fa.mp4&token=ab", "token", "ab" },
        { "/stream?token=1&token=2", "token", "1" },
        { "/stream?token&token=2", "token", "2" },
        { "/stream?token=", "token", "" },
        { "/stream?a=b=c", "a", "b=c" },
        { "/stream?Token=1", "token", std::nullopt },
        { "/stream?to%6Ben=1", "token", std::nullopt },
        { "/stream", "token", std::nullopt },
        { "/stream?x=1?token=2", "token", std::nullopt },
        { "/s?x=1&&token=3", "token", "3" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(query_param(c.target, c.key), c.value) << c.target << " " << c.key;
}

TEST(PercentDecode, DecodesValidEscapesOnlyAndKeepsPlusOutsideQueries)
{
    EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
    EXPECT_EQ(percent_decode("%e2%80%94"), "\xe2\x80\x94");
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("a+b"), "a+b");
}

} // namespace
