#include "core/byte_uploads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vone::core;
using vone::Error;
using vone::Result;

namespace {

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xff);
    return bytes;
}

// A body handed out in pieces of at most `piece` bytes, as a stream hands them.
ByteUploads::Reader body(std::vector<std::uint8_t> const& bytes, std::size_t piece = 65536)
{
    auto offset = std::make_shared<std::size_t>(0);
    return [&bytes, piece, offset](std::uint8_t* into, std::size_t room) -> Result<std::size_t> {
        auto const n = std::min({ room, piece, bytes.size() - *offset });
        if (n)
            std::memcpy(into, bytes.data() + *offset, n);
        *offset += n;
        return n;
    };
}

} // namespace

TEST(ByteUploads, BytesArriveExactInPieces)
{
    std::vector<std::uint8_t> every_value;
    for (int value = 0; value < 256; ++value)
        every_value.push_back(static_cast<std::uint8_t>(value));
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
        std::size_t piece;
    };
    Case const cases[] = {
        { "empty", {}, 1 },
        { "one byte", { 0xff }, 1 },
        { "every byte value", every_value, 7 },
        { "1 MiB", pattern(1 << 20), 65536 },
        { "odd length over several read steps", pattern(3 * 1048576 + 5), 1 << 20 },
    };
    ByteUploads uploads;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const id = uploads.open("main", "video_save_temp_blob", "bytes", c.bytes.size());
        ASSERT_TRUE(id) << id.error().text;
        // A body may come as several requests, each read to its end.
        auto const half = c.bytes.size() / 2;
        std::vector<std::uint8_t> const first(c.bytes.begin(), c.bytes.begin() + static_cast<long>(half));
        std::vector<std::uint8_t> const second(c.bytes.begin() + static_cast<long>(half), c.bytes.end());
        ASSERT_TRUE(uploads.receive(*id, "main", body(first, c.piece)));
        ASSERT_TRUE(uploads.receive(*id, "main", body(second, c.piece)));
        auto const taken = uploads.take(*id, "main", "video_save_temp_blob", "bytes");
        ASSERT_TRUE(taken) << taken.error().text;
        EXPECT_EQ(*taken, c.bytes);
        EXPECT_FALSE(uploads.take(*id, "main", "video_save_temp_blob", "bytes")); // handed over once
    }
}

TEST(ByteUploads, RefusesWhatTheCallMayNotHave)
{
    ByteUploads uploads;
    auto const refusal = [](auto const& result) { return result ? std::string() : result.error().text; };

    EXPECT_EQ(refusal(uploads.open("main", "video_save_temp_blob", "bytes", 2147483649ULL)),
        "invalid args `bytes` for command `video_save_temp_blob`: 2147483649 bytes, more than the 2147483648 bytes allowed");
    EXPECT_EQ(refusal(uploads.open("main", "photo_encode_rgba_to_file", "rgbaBytes", 1073741825ULL)),
        "invalid args `rgbaBytes` for command `photo_encode_rgba_to_file`: 1073741825 bytes, more than the 1073741824 bytes allowed");
    EXPECT_EQ(refusal(uploads.open("main", "video_save_temp_blob", "ext", 3)),
        "invalid args `ext` for command `video_save_temp_blob`: not a bytes argument of this command");
    EXPECT_EQ(refusal(uploads.open("main", "fs_write_base64", "filePath", 3)),
        "invalid args `filePath` for command `fs_write_base64`: not a bytes argument of this command");
    EXPECT_EQ(refusal(uploads.open("main", "fs_write_base64", "base64Data", 2147483649ULL)),
        "invalid args `base64Data` for command `fs_write_base64`: 2147483649 bytes, more than the 2147483648 bytes allowed");

    // A body longer than announced drops the upload: nothing of it can reach a command.
    auto const longer = uploads.open("main", "video_save_temp_blob", "bytes", 4);
    ASSERT_TRUE(longer);
    auto const five = pattern(5);
    EXPECT_EQ(refusal(uploads.receive(*longer, "main", body(five, 2))),
        "invalid args `bytes` for command `video_save_temp_blob`: more than the 4 bytes announced");
    EXPECT_EQ(refusal(uploads.take(*longer, "main", "video_save_temp_blob", "bytes")),
        "invalid args `bytes` for command `video_save_temp_blob`: the bytes sent for it are missing or incomplete");

    // Incomplete, another window, another command or argument: refused, and the upload stays for its own call.
    auto const id = uploads.open("main", "video_save_temp_blob", "bytes", 4);
    ASSERT_TRUE(id);
    auto const three = pattern(3);
    ASSERT_TRUE(uploads.receive(*id, "main", body(three)));
    EXPECT_FALSE(uploads.take(*id, "main", "video_save_temp_blob", "bytes"));
    auto const one = pattern(1);
    EXPECT_EQ(refusal(uploads.receive(*id, "win_player", body(one))), "upload unknown or dropped");
    ASSERT_TRUE(uploads.receive(*id, "main", body(one)));
    EXPECT_FALSE(uploads.take(*id, "win_player", "video_save_temp_blob", "bytes"));
    EXPECT_FALSE(uploads.take(*id, "main", "photo_encode_rgba_to_file", "rgbaBytes"));
    EXPECT_TRUE(uploads.take(*id, "main", "video_save_temp_blob", "bytes"));

    // A failing read drops the upload with the reader's reason.
    auto const failing = uploads.open("main", "video_save_temp_blob", "bytes", 4);
    ASSERT_TRUE(failing);
    EXPECT_EQ(refusal(uploads.receive(*failing, "main",
                  [](std::uint8_t*, std::size_t) -> Result<std::size_t> { return Error { "lecture interrompue" }; })),
        "lecture interrompue");
    EXPECT_FALSE(uploads.take(*failing, "main", "video_save_temp_blob", "bytes"));
}

TEST(ByteUploads, OnlyAFewUploadsWaitForTheirCall)
{
    ByteUploads uploads;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i <= ByteUploads::MAX_WAITING; ++i)
        ids.push_back(uploads.open("main", "video_save_temp_blob", "bytes", 0).value());
    EXPECT_FALSE(uploads.take(ids.front(), "main", "video_save_temp_blob", "bytes")); // the oldest went
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_TRUE(uploads.take(ids[i], "main", "video_save_temp_blob", "bytes"));
}
