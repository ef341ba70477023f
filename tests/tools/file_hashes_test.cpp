// File digests: published vectors, the piece and block boundaries, the name rule and the system's errors.
#include "core/test_env.h"
#include "tools/file_hashes.h"

#include <filesystem>

namespace vone::tools {
namespace {

// An empty subclass of the temporary-home fixture; each test writes its inputs under root() and
// hashes them from there.
class FileHashesTest : public test::TempHome { };

// RFC 1321 (MD5), FIPS 180-2 appendix examples (SHA-1, SHA-256, SHA-512): "", "abc" and one million
// "a", the last read in sixteen pieces.
TEST_F(FileHashesTest, PublishedVectors)
{
    // One file's contents with its expected lowercase hex digests, one per algorithm that
    // hash_file reports.
    struct Case {
        std::string contents;
        std::string_view md5, sha1, sha256, sha512;
    };
    // The million-byte case spans many 64 KiB pieces: 15 full pieces of 65536 bytes make 983040,
    // so the sixteenth read carries the last 16960 bytes.
    Case const cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
        { std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b" },
    };
    for (auto const& c : cases) {
        // The trace shows only the length (0, 3 or 1000000), since printing a million-byte
        // contents would bury the failure.
        SCOPED_TRACE(c.contents.size());
        // The same path serves every case, so each hash_file reads whatever write_file has just
        // left there, and the size check shows how many bytes that was.
        auto const path = (root() / "data.bin").string();
        write_file(path, c.contents);
        auto const hashes = hash_file(path);
        // ASSERT rather than EXPECT: the lines below dereference the result, which is only allowed
        // when it holds a value; on failure the system's text is printed.
        ASSERT_TRUE(hashes) << hashes.error().text;
        // The path comes back as given, and the name is its last component.
        EXPECT_EQ(hashes->path, path);
        EXPECT_EQ(hashes->name, "data.bin");
        EXPECT_EQ(hashes->size, c.contents.size());
        EXPECT_EQ(hashes->md5, c.md5);
        EXPECT_EQ(hashes->sha1, c.sha1);
        EXPECT_EQ(hashes->sha256, c.sha256);
        EXPECT_EQ(hashes->sha512, c.sha512);
    }
}

// Around the 64 KiB pieces and the 4 MiB blocks handed to the digests (one exactly, one plus one byte,
// three plus one byte); expected digests from Python's hashlib.
TEST_F(FileHashesTest, PieceBoundaries)
{
    // Only MD5 and SHA-256 are checked here: the point is where the reads split, not each
    // algorithm again.
    struct Case {
        std::size_t size;
        std::string_view md5, sha256;
    };
    // 65536 is one piece, 4194304 is 64 × 65536, one block, and 12582913 is 3 × 4194304 + 1, so
    // the last block holds a single byte.
    constexpr Case cases[] = {
        { 65536, "2d61aa54b58c2e94403fb092c3dbc027", "bf718b6f653bebc184e1479f1935b8da974d701b893afcf49e701f3e2f9f9c5a" },
        { 65537, "b3c6fc238e908636e53aabd5ad830cf7", "008ffc88d3c96a9f307524eb361e47c5222a887fc45fa0c1fb8d429c5c23b430" },
        { 4194304, "bdbcf02ee0aa977795a79d25fcfdccb1", "299285fc41a44cdb038b9fdaf494c76ca9d0c866672b2b266c1a0c17dda60a05" },
        { 4194305, "2ce257abe60631b688281a24d06b813d", "acd560a1e1d523c090ab93aed616d154b7b5e8206a153cced729d83f2c7dcfc3" },
        { 12582913, "724e65958f98b187b087bd739c121b2c", "565cb54e9ecdec3fa70631f7433de0032020de701690b8beb577f5f58a9c39d9" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        // A file of c.size bytes, all 'a'; the name "a" is reused and replaced on each round.
        write_file(root() / "a", std::string(c.size, 'a'));
        auto const hashes = hash_file((root() / "a").string());
        ASSERT_TRUE(hashes);
        EXPECT_EQ(hashes->md5, c.md5);
        EXPECT_EQ(hashes->sha256, c.sha256);
    }
}

// Hashing through a symbolic link: the digests and size are those of the target's three bytes
// "abc", while path and name stay the link's.
TEST_F(FileHashesTest, ReplyRecordAndLinks)
{
    write_file(root() / "target.txt", "abc");
    std::filesystem::create_symlink(root() / "target.txt", root() / "link");
    auto const hashes = hash_file((root() / "link").string());
    ASSERT_TRUE(hashes);
    EXPECT_EQ(hashes->name, "link"); // the link's own name, the target's bytes and length
    EXPECT_EQ(hashes->size, 3u);
    // The serialised record has no spaces and a fixed key order (path, name, size, then the four
    // digests nested under "hashes"), so the whole text is compared and not just the values.
    EXPECT_EQ(core::OrderedJson(*hashes).dump(),
        R"({"path":")" + (root() / "link").string() + R"(","name":"link","size":3,"hashes":{)"
            R"("md5":"900150983cd24fb0d6963f7d28e17f72","sha1":"a9993e364706816aba3e25717850c26c9cd0d89d",)"
            R"("sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",)"
            R"("sha512":"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"}})");
}

// Each failure's text is the system's message with its error number appended as "(os error N)"; 2
// is a missing file and 21 a directory.
TEST_F(FileHashesTest, FailuresAreTheSystemsText)
{
    struct Case {
        std::string path;
        std::string_view error;
    };
    Case const cases[] = {
        { (root() / "missing").string(), "No such file or directory (os error 2)" },
        { root().string(), "Is a directory (os error 21)" }, // opens, then the first read fails
        { "/", "Is a directory (os error 21)" },
    };
    // The directory cases show that hash_file gives an error and not a digest of nothing when the
    // path names a folder.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const hashes = hash_file(c.path);
        // The error is only read after confirming there is no value.
        ASSERT_FALSE(hashes);
        EXPECT_EQ(hashes.error().text, c.error);
    }
}

} // namespace
} // namespace vone::tools
