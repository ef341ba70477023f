/*
 * Tests reading files for the front end, reading text files, handing over the startup file and
 * preparing the settings document. Each fixture test runs in a TempHome, so the recent-files list
 * and data directory start empty. read_file_for_front_end records the path in recent files and
 * returns name, size and base64 contents. Contents are left empty for media, for .voneenc files
 * and for files over 80 MiB. read_text_file returns decoded text and records nothing.
 */
#include "core/core_commands.h"
#include "core/file_read.h"
#include "core/recents.h"
#include "core/startup.h"
#include "core/store.h"
#include "test_env.h"

#include <fcntl.h>
#include <unistd.h>

using namespace vone::core;

class FileRead : public vone::test::TempHome { };

// Trailing separators and trailing "." are skipped before the last component is taken. ".." and
// "/" give an empty name, and a doubled separator such as "a//b" still yields "b".
TEST(PathFileName, PassesOverTrailingSeparatorsAndDots)
{
    struct Case {
        char const* path;
        char const* name;
    };
    constexpr Case cases[] = {
        { "a/b.txt", "b.txt" }, { "a/b.txt/", "b.txt" }, { "a/b.txt/.", "b.txt" }, { "/tmp/x", "x" }, { "abc.txt", "abc.txt" },
        { "a/..", "" }, { "/", "" }, { ".", "" }, { "./notes.txt", "notes.txt" }, { "a//b", "b" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
}

// The extension match ignores case (CLIP.MKV) and looks only at the final extension, so
// notes.voneenc.txt is sent. A withheld file still reports its real size. An empty file's empty
// base64 comes from having no bytes, not from being withheld.
TEST_F(FileRead, SendsContentsExceptMediaProtectedAndLargeFiles)
{
    auto const dir = root() / "files";
    write_file(dir / "abc.txt", "abc");
    write_file(dir / "empty.txt", "");
    write_file(dir / "CLIP.MKV", "not read");
    write_file(dir / "notes.voneenc.txt", "sent");
    write_file(dir / "x.voneenc", "never");
    struct Case {
        char const* name;
        std::uint64_t size;
        char const* base64;
    };
    constexpr Case cases[] = {
        { "abc.txt", 3, "YWJj" }, { "empty.txt", 0, "" }, { "CLIP.MKV", 8, "" }, { "notes.voneenc.txt", 4, "c2VudA==" },
        { "x.voneenc", 5, "" },
    };
    for (auto const& c : cases) {
        auto const file = read_file_for_front_end((dir / c.name).string());
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->name, c.name);
        EXPECT_EQ(file->size, c.size);
        EXPECT_EQ(file->base64, c.base64);
        // Each read moves its path to the front of the recent list.
        EXPECT_EQ(load_recent_files().front().path, (dir / c.name).string());
    }
}

// 83886080 is 80 × 1048576. ftruncate sets the size without writing data. One byte over gets empty
// contents. At exactly the limit the file is sent: 83886080 / 3 is 27962026 remainder 2, so it
// encodes to 27962026 × 4 characters plus one padded group of 4.
TEST_F(FileRead, SizeLimitIsEightyMebibytes)
{
    auto const path = (root() / "big.pdf").string();
    int const fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 83886081), 0);
    EXPECT_EQ(read_file_for_front_end(path)->base64, "");
    ASSERT_EQ(::ftruncate(fd, 83886080), 0);
    ::close(fd);
    EXPECT_EQ(read_file_for_front_end(path)->base64.size(), 83886080u / 3 * 4 + 4);
}

// Errors read as the system message followed by "(os error N)". A missing file is never added to
// recents. A directory is added first and then fails when its contents are read.
TEST_F(FileRead, FailuresCarryTheSystemText)
{
    auto const missing = read_file_for_front_end((root() / "missing.txt").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
    EXPECT_TRUE(load_recent_files().empty());

    std::filesystem::create_directories(root() / "x");
    auto const folder = read_file_for_front_end((root() / "x").string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text, "Is a directory (os error 21)");
    EXPECT_EQ(load_recent_files().front().name, "x"); // listed before the contents failed
}

// Leading UTF-8 byte order marks are removed, both of them here. When the bytes are not valid
// UTF-8, each byte is converted as a Latin-1 character, and a leading mark is converted rather
// than removed.
TEST_F(FileRead, TextFilesDropByteOrderMarksAndFallBackToLatin1)
{
    struct Case {
        std::string bytes, text;
    };
    Case const cases[] = {
        { "\xEF\xBB\xBF\xEF\xBB\xBFhello", "hello" },
        { "\xE9", "\xC3\xA9" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        { "\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9" }, // not UTF-8: nothing removed
    };
    for (auto const& c : cases) {
        write_file(root() / "t.txt", c.bytes);
        EXPECT_EQ(read_text_file((root() / "t.txt").string()).value(), c.text);
    }
    EXPECT_EQ(read_text_file((root() / "none.txt").string()).error().text, "No such file or directory (os error 2)");
    EXPECT_TRUE(load_recent_files().empty()); // text reads are not recent files
}

// The first take returns the file's contents. Later takes return nothing. When the file no longer
// exists, taking it also empties the state, so take() afterwards is empty.
TEST_F(FileRead, StartupFileIsHandedOverOnce)
{
    write_file(root() / "a.ics", "BEGIN");
    StartupFileState state((root() / "a.ics").string());
    auto const first = take_startup_file(state);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->base64, "QkVHSU4=");
    EXPECT_FALSE(take_startup_file(state));

    StartupFileState deleted((root() / "gone.txt").string());
    EXPECT_FALSE(take_startup_file(deleted));
    EXPECT_FALSE(deleted.take());
}

// argv[0] is skipped. So are arguments beginning with '-' (even when such a file exists), empty
// arguments, missing paths, directories, symlinks to directories and dangling symlinks. A symlink
// to a regular file counts. The argument is returned as given, relative or not, and the working
// directory is set so relative names resolve under root().
TEST_F(FileRead, StartupFileIsTheFirstPlainArgumentNamingARegularFile)
{
    write_file(root() / "a.pdf", "a");
    write_file(root() / "b.pdf", "b");
    write_file(root() / "-dash.pdf", "d");
    std::filesystem::create_symlink(root() / "a.pdf", root() / "link.pdf");
    std::filesystem::create_symlink(root(), root() / "dirlink");
    std::filesystem::create_symlink(root() / "nothing", root() / "dangling");
    std::filesystem::current_path(root());
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> expected;
    };
    std::string const a = (root() / "a.pdf").string();
    Case const cases[] = {
        { { "-v", a, (root() / "b.pdf").string() }, a },
        { { "--open=" + a }, std::nullopt },
        { { "/tmp", "missing.txt", "b.pdf" }, "b.pdf" },
        { { "", "dirlink", "dangling", "link.pdf" }, "link.pdf" },
        { { "-dash.pdf" }, std::nullopt },
    };
    for (auto const& c : cases) {
        std::vector<char const*> argv { "velmarix-suite" };
        for (auto const& arg : c.args)
            argv.push_back(arg.c_str());
        EXPECT_EQ(find_startup_file(static_cast<int>(argv.size()), argv.data()), c.expected);
    }
}

// With no document, one is created holding the flag. A non-boolean flag is replaced by true, other
// keys are kept, and the result is written with two-space indentation. A document already holding
// true, or one that is not an object, is left byte for byte.
TEST_F(FileRead, RegistrationFlagIsWrittenOnceIntoObjectSettings)
{
    struct Case {
        char const* stored; // nullptr: no document
        char const* after;  // nullptr: the document is not written
    };
    constexpr Case cases[] = {
        { nullptr, "{\n  \"hkcuRegistered\": true\n}" },
        { R"({"hkcuRegistered": "true", "theme": "dark"})", "{\n  \"hkcuRegistered\": true,\n  \"theme\": \"dark\"\n}" },
        { R"({"hkcuRegistered":true,"theme":"dark"})", nullptr },
        { "[1]", nullptr },
    };
    for (auto const& c : cases) {
        std::filesystem::remove(data_dir() / "settings.json");
        if (c.stored)
            write_file(data_dir() / "settings.json", c.stored);
        prepare_application_data();
        std::string const now = std::filesystem::exists(data_dir() / "settings.json") ? read_file(data_dir() / "settings.json") : "";
        // When after is null, the file must still equal what was stored, or be absent when nothing
        // was stored.
        EXPECT_EQ(now, c.after ? c.after : (c.stored ? c.stored : ""));
    }
}
