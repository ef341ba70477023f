#include "core/byte_arrays.h"
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vone::core;

namespace {

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xff);
    return bytes;
}

std::string as_json_array(std::vector<std::uint8_t> const& bytes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += ", "; // spaces as a script may write them
        text += std::to_string(bytes[i]);
    }
    return text + "]";
}

std::vector<std::uint8_t> every_byte_value()
{
    std::vector<std::uint8_t> bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

} // namespace

TEST(ByteArrays, ArgumentArraysOfByteValuesArriveExactAsBytes)
{
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
    };
    Case const cases[] = {
        { "empty", {} },
        { "one byte", { 0 } },
        { "every byte value", every_byte_value() },
        { "1 MiB", pattern(1 << 20) },
        { "odd length", pattern(65537) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const array = as_json_array(c.bytes);
        auto const call = parse_with_byte_arrays(R"({"ext":"webm","bytes":)" + array + "}", ArgsAt::Root);
        ASSERT_TRUE(call["bytes"].is_binary());
        EXPECT_EQ(static_cast<std::vector<std::uint8_t> const&>(call["bytes"].get_binary()), c.bytes);
        EXPECT_EQ(call["ext"], "webm");

        auto const line = parse_with_byte_arrays(
            R"({"cmd":"video_save_temp_blob","args":{"bytes":)" + array + R"(},"id":[1,2]})", ArgsAt::ArgsMember);
        ASSERT_TRUE(line["args"]["bytes"].is_binary());
        EXPECT_EQ(static_cast<std::vector<std::uint8_t> const&>(line["args"]["bytes"].get_binary()), c.bytes);
        EXPECT_EQ(line["id"], Json::parse("[1,2]")); // only the arguments' members are read as bytes
    }
}

TEST(ByteArrays, AnyOtherValueIsParsedAsUsual)
{
    // Arrays that are not all byte values, arrays deeper down and every other value read exactly as
    // Json::parse reads them, so the rejections name the same elements as before.
    char const* const texts[] = {
        R"({"a":[1,2,256],"b":[0,-1],"c":[3,4.0],"d":[5,"6"],"e":[7,[8]],"f":[9,null,true],"g":{"h":[1,2]}})",
        R"({"a":[[1,2],[3]],"b":[{"c":[1]}],"d":"[1,2]","e":12})",
        R"([[1,2],[3]])",
    };
    for (auto const* text : texts) {
        SCOPED_TRACE(text);
        for (auto const where : { ArgsAt::Root, ArgsAt::ArgsMember })
            EXPECT_EQ(parse_with_byte_arrays(text, where), Json::parse(text));
    }
    // A runner line whose arguments are an array (the record form) is not an object of arguments.
    EXPECT_EQ(parse_with_byte_arrays(R"({"args":[1,2]})", ArgsAt::ArgsMember), Json::parse(R"({"args":[1,2]})"));
    EXPECT_TRUE(parse_with_byte_arrays(R"({"a":[1,2)", ArgsAt::Root).is_discarded());
    EXPECT_TRUE(parse_with_byte_arrays("", ArgsAt::Root).is_discarded());
    EXPECT_TRUE(parse_with_byte_arrays(R"({"a":[1,2]} x)", ArgsAt::Root).is_discarded());
}

TEST(ByteArrays, CommandsSeeTheFormTheirTableDeclares)
{
    // A bytes argument keeps its bytes; any other argument that happened to hold byte values (a store
    // value, a list of numbers) gets its array back before the checks and the body.
    auto const run = [](std::string_view command, char const* args_text) {
        auto const index = find_command(command);
        EXPECT_TRUE(index);
        auto args = parse_with_byte_arrays(args_text, ArgsAt::Root);
        restore_byte_arrays(COMMANDS[*index], args);
        auto const refused = check_arguments(COMMANDS[*index], args, false);
        return std::pair { args, refused ? refused->text : std::string() };
    };
    auto const [stored, stored_refusal] = run("store_set", R"({"key":"k","value":[1,2,255]})");
    EXPECT_EQ(stored["value"], Json::parse("[1,2,255]"));
    EXPECT_EQ(stored_refusal, "");

    auto [encoded, encoded_refusal] = run("photo_encode_rgba_to_file",
        R"({"rgbaBytes":[1,2,3,4],"width":1,"height":1,"outputPath":"o","format":"png","quality":[1]})");
    EXPECT_TRUE(encoded["rgbaBytes"].is_binary());
    EXPECT_EQ(encoded_refusal,
        "invalid args `quality` for command `photo_encode_rgba_to_file`: invalid type: sequence, expected u8");

    auto [saved, saved_refusal] = run("video_save_temp_blob", R"({"bytes":[9,8,7],"ext":"webm"})");
    EXPECT_EQ(saved_refusal, "");
    CallContext const context;
    Invocation invocation(COMMANDS[*find_command("video_save_temp_blob")], saved, context);
    EXPECT_EQ(invocation.bytes("bytes"), (std::vector<std::uint8_t> { 9, 8, 7 }));

    EXPECT_EQ(run("video_save_temp_blob", R"({"bytes":[9,256],"ext":"webm"})").second,
        "invalid args `bytes` for command `video_save_temp_blob`: invalid value: integer `256`, expected u8");

    // A Base64 argument takes its text, or bytes that arrived as bytes through the page's byte path;
    // an array of numbers written in the call's text is still not text.
    auto const& write = COMMANDS[*find_command("fs_write_base64")];
    EXPECT_EQ(run("fs_write_base64", R"({"filePath":"f","base64Data":[104,105]})").second,
        "invalid args `base64Data` for command `fs_write_base64`: invalid type: sequence, expected a string");
    Json written = { { "filePath", "f" }, { "base64Data", received_bytes({ 104, 105 }) } };
    restore_byte_arrays(write, written);
    EXPECT_FALSE(check_arguments(write, written, false));
    Json as_text = { { "filePath", "f" }, { "base64Data", "aGk=" } };
    EXPECT_FALSE(check_arguments(write, as_text, false));
    for (auto* args : { &written, &as_text }) {
        Invocation invocation(write, *args, context);
        auto const bytes = invocation.base64_bytes("base64Data");
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, (std::vector<std::uint8_t> { 104, 105 }));
    }
    // Received bytes given for any other argument are still an array of numbers to its command.
    Json stored_bytes = { { "key", "k" }, { "value", received_bytes({ 1, 2 }) } };
    restore_byte_arrays(COMMANDS[*find_command("store_set")], stored_bytes);
    EXPECT_EQ(stored_bytes["value"], Json::parse("[1,2]"));
}
