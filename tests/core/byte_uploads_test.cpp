/*
 * Tests ByteUploads, which holds a command's bytes argument, sent in pieces, until that command's
 * call takes it. A caller opens an upload for a window, command and argument with the announced
 * size. It then receives each piece at its byte offset through a Reader that fills a buffer and
 * returns how much it wrote, and takes the whole vector once. The tests cover pieces out of order,
 * refusals that drop an upload or leave it waiting, and the bound on waiting uploads.
 */
#include "core/byte_uploads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace vone::core;
using vone::Error;
using vone::Result;

namespace {

// Adding i / 251 shifts the i * 31 sequence after every 251 bytes. For example, byte 251 is (7781
// + 1) & 0xff = 102.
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
    // The position lives behind a shared pointer, so every copy of the returned reader advances
    // the same count. The reader keeps a reference to bytes, which must outlive its use.
    auto offset = std::make_shared<std::size_t>(0);
    return [&bytes, piece, offset](std::uint8_t* into, std::size_t room) -> Result<std::size_t> {
        // Each read gives the smallest of the buffer room, the piece size and what is left, so it
        // returns 0 once every byte has been handed out.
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
        std::size_t read_step; // how much the body stream hands out at a time
    };
    Case const cases[] = {
        { "empty", {}, 1 },
        { "one byte", { 0xff }, 1 },
        { "every byte value", every_value, 7 },
        { "1 MiB", pattern(1 << 20), 65536 },
        { "odd length over several pieces", pattern(3 * 1048576 + 5), 1 << 20 },
    };
    // With pieces of 1000000 bytes, the 1 MiB case is two pieces, of 1000000 and 48576 bytes. The
    // 3145733-byte case is four pieces, the last holding 145733.
    constexpr std::size_t piece = 1000000;
    ByteUploads uploads(piece);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const id = uploads.open("main", "video_save_temp_blob", "bytes", c.bytes.size());
        ASSERT_TRUE(id) << id.error().text;
        // Pieces may arrive in any order: the last one first here, then the others from the start.
        std::vector<std::size_t> starts;
        // Piece starts are the multiples of the piece size below the length. The empty case has
        // none and must still be taken as an empty vector.
        for (std::size_t at = 0; at < c.bytes.size(); at += piece)
            starts.push_back(at);
        if (!starts.empty())
            std::rotate(starts.begin(), starts.end() - 1, starts.end());
        for (auto const at : starts) {
            auto const end = std::min(at + piece, c.bytes.size());
            std::vector<std::uint8_t> const part(c.bytes.begin() + static_cast<long>(at), c.bytes.begin() + static_cast<long>(end));
            ASSERT_TRUE(uploads.receive(*id, "main", at, body(part, c.read_step))) << at;
        }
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

    // Each size is one more than the limit quoted for its argument. An argument that is not a
    // bytes argument of its command is refused whatever its size.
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

    // A piece that does not fit its place drops the upload: nothing of it can reach a command.
    struct Bad {
        char const* name;
        std::uint64_t at;
        std::size_t length;
        char const* reason;
    };
    Bad const bad[] = {
        { "longer than announced", 8, 3, "more than the 10 bytes announced" },
        { "longer than a piece", 0, 5, "a piece of more than 4 bytes" },
        { "shorter than its piece", 4, 3, "the bytes sent for it are missing or incomplete" },
        { "not where a piece starts", 2, 4, "no piece expected at byte 2" },
        { "beyond the end", 12, 1, "no piece expected at byte 12" },
        { "received twice", 0, 4, "no piece expected at byte 0" },
    };
    // With 4-byte pieces and 10 bytes announced, pieces start at 0, 4 and 8, the last one 2 bytes
    // long. So 3 bytes at 8 end past 10, 5 bytes exceed a piece, 3 bytes at 4 fall short, and 2
    // and 12 are not piece starts.
    ByteUploads small(4);
    for (auto const& c : bad) {
        SCOPED_TRACE(c.name);
        auto const id = small.open("main", "video_save_temp_blob", "bytes", 10);
        ASSERT_TRUE(id);
        if (std::string_view(c.name) == "received twice") {
            ASSERT_TRUE(small.receive(*id, "main", 0, body(pattern(4), 2)));
        }
        EXPECT_EQ(refusal(small.receive(*id, "main", c.at, body(pattern(c.length), 2))),
            std::string("invalid args `bytes` for command `video_save_temp_blob`: ") + c.reason);
        // After a refusal the upload is gone. Even a correct piece is then refused, and a take
        // reports the bytes as missing.
        EXPECT_EQ(refusal(small.receive(*id, "main", 4, body(pattern(4), 2))), "upload unknown or dropped");
        EXPECT_EQ(refusal(small.take(*id, "main", "video_save_temp_blob", "bytes")),
            "invalid args `bytes` for command `video_save_temp_blob`: the bytes sent for it are missing or incomplete");
    }

    // Incomplete, another window, another command or argument: refused, and the upload stays for its own call.
    auto const id = small.open("main", "video_save_temp_blob", "bytes", 5);
    ASSERT_TRUE(id);
    ASSERT_TRUE(small.receive(*id, "main", 0, body(pattern(4))));
    EXPECT_FALSE(small.take(*id, "main", "video_save_temp_blob", "bytes"));
    auto const one = pattern(1);
    // A piece from another window is refused as if the upload did not exist, yet the next receive
    // shows that the upload survived it.
    EXPECT_EQ(refusal(small.receive(*id, "win_player", 4, body(one))), "upload unknown or dropped");
    ASSERT_TRUE(small.receive(*id, "main", 4, body(one)));
    EXPECT_FALSE(small.take(*id, "win_player", "video_save_temp_blob", "bytes"));
    EXPECT_FALSE(small.take(*id, "main", "photo_encode_rgba_to_file", "rgbaBytes"));
    EXPECT_TRUE(small.take(*id, "main", "video_save_temp_blob", "bytes"));

    // A failing read drops the upload with the reader's reason.
    auto const failing = uploads.open("main", "video_save_temp_blob", "bytes", 4);
    ASSERT_TRUE(failing);
    EXPECT_EQ(refusal(uploads.receive(*failing, "main", 0,
                  [](std::uint8_t*, std::size_t) -> Result<std::size_t> { return Error { "lecture interrompue" }; })),
        "lecture interrompue");
    EXPECT_FALSE(uploads.take(*failing, "main", "video_save_temp_blob", "bytes"));
}

TEST(ByteUploads, OnlyAFewUploadsWaitForTheirCall)
{
    ByteUploads uploads;
    std::vector<std::string> ids;
    // Opens one more than MAX_WAITING empty uploads, which need no piece before they can be taken.
    for (std::size_t i = 0; i <= ByteUploads::MAX_WAITING; ++i)
        ids.push_back(uploads.open("main", "video_save_temp_blob", "bytes", 0).value());
    EXPECT_FALSE(uploads.take(ids.front(), "main", "video_save_temp_blob", "bytes")); // the oldest went
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_TRUE(uploads.take(ids[i], "main", "video_save_temp_blob", "bytes"));
}
