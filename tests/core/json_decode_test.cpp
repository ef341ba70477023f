/*
 * Tests `RecordReader`, which reads a record either from an object by key or from an array by
 * position and reports mismatches as error texts, and `describe_json_value`, which names a value's
 * kind for those texts. `read_op` runs the usual sequence: check the form, then read each field,
 * returning the first error met.
 */
#include "core/json_decode.h"

#include <gtest/gtest.h>

using namespace vone::core;

namespace {

// A record of three fields, the last optional, read the way subsystems read theirs.
std::string read_op(char const* text)
{
    Json const value = Json::parse(text);
    RecordReader reader(value, "RenameOp", { "from", "to", "overwrite" });
    // The form check comes before any field read. With 2 given, the cases show that 2- and
    // 3-element arrays pass while 1 or 4 elements fail.
    if (auto form = reader.check_form(2); !form)
        return form.error().text;
    auto from = reader.text("from");
    if (!from)
        return from.error().text;
    auto to = reader.text("to");
    if (!to)
        return to.error().text;
    auto overwrite = reader.optional_boolean("overwrite");
    if (!overwrite)
        return overwrite.error().text;
    // An absent or null `overwrite` counts as false, and true appends "!".
    return *from + ">" + *to + (overwrite->value_or(false) ? "!" : "");
}

} // namespace

TEST(RecordReader, ReadsObjectsAndArraysWithExactKeys)
{
    struct Case {
        char const* json;
        char const* expected;
    };
    // Unknown keys are ignored and key names are case-sensitive ("From" leaves `from` missing).
    // Null is a type error for a required string but reads as absent for the optional boolean.
    constexpr Case cases[] = {
        { R"({"from":"a","to":"b"})", "a>b" },
        { R"({"to":"b","from":"a","unknown":[1],"overwrite":true})", "a>b!" },
        { R"({"from":"a","to":"b","overwrite":null})", "a>b" },
        { R"(["a","b"])", "a>b" },
        { R"(["a","b",true])", "a>b!" },
        { R"({"from":"a"})", "missing field `to`" },
        { R"({"From":"a","to":"b"})", "missing field `from`" },
        { R"({"from":null,"to":"b"})", "invalid type: null, expected a string" },
        { R"({"from":"a","to":"b","overwrite":"yes"})", "invalid type: string \"yes\", expected a boolean" },
        { R"(["a"])", "invalid length 1, expected struct RenameOp with 3 elements" },
        { R"(["a","b",true,"c"])", "invalid length 4, expected fewer elements in array" },
        { R"("a>b")", "invalid type: string \"a>b\", expected struct RenameOp" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(read_op(c.json), c.expected) << c.json;
}

TEST(DescribeJsonValue, NamesKindAndValue)
{
    struct Case {
        char const* json;
        char const* expected;
    };
    // A float with an integral value keeps ".0", 1e300 prints as "1e+300", and strings are quoted
    // with their escapes kept.
    constexpr Case cases[] = {
        { "5", "integer `5`" }, { "-1", "integer `-1`" }, { "5.0", "floating point `5.0`" }, { "0.1", "floating point `0.1`" },
        { "1e300", "floating point `1e+300`" }, { "\"a\\\"b\"", "string \"a\\\"b\"" }, { "true", "boolean `true`" },
        { "null", "null" }, { "[]", "sequence" }, { "{}", "map" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(describe_json_value(Json::parse(c.json)), c.expected) << c.json;
}
