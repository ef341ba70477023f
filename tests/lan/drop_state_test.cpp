// The transfer server's state as its commands change it.
#include "core/test_env.h"
#include "lan/drop_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace vone::lan;

// Each test gets the temporary home from the shared fixture, reached through root() and
// data_dir().
class DropState : public vone::test::TempHome { };

// first_characters counts Unicode characters, not bytes. With a count of 1, "😀x" keeps the whole
// four-byte emoji. "éàü" with 2 keeps four bytes. A count of 0 or an empty text gives "", and a
// count past the end keeps everything.
TEST(FirstCharacters, CountsUnicodeCharacters)
{
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    } const cases[] = {
        { "abc", 2, "ab" }, { "abc", 3, "abc" }, { "abc", 9, "abc" }, { "éàü", 2, "éà" }, { "😀x", 1, "😀" },
        { "", 3, "" }, { "a日b", 0, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(first_characters(c.text, c.count), c.expected) << c.text;
}

// The note alternates one-byte 'a' and two-byte 'é'. Its first 32000 characters hold 16000 of
// each, which is 16000 + 32000 = 48000 bytes, so the note is cut by characters.
TEST_F(DropState, NotesKeepTheirFirst32000Characters)
{
    std::string note;
    for (int i = 0; i < 40000; ++i)
        note += i % 2 ? "é" : "a";
    auto const status = set_quick_drop_note(note);
    EXPECT_EQ(status.shared_note, first_characters(note, 32000));
    EXPECT_EQ(status.shared_note.size(), 48000u);
    // An empty note clears what was shared.
    EXPECT_EQ(set_quick_drop_note("").shared_note, "");
}

// An id is the 1-based position in the list passed in, not in the kept list. The folder (1), the
// missing path (2) and the FIFO (5) are dropped, leaving the regular files at 3, 4 and 6. An empty
// file is kept, the name is the last path component, and the path stays whole.
TEST_F(DropState, OfferedFilesKeepTheirPositionsAsIds)
{
    write_file(root() / "a.txt", "12345");
    write_file(root() / "b dir/b.pdf", "");
    ::mkfifo((root() / "pipe").c_str(), 0600);
    auto const status = set_quick_drop_files({ (root() / "b dir").string(), (root() / "missing").string(),
        (root() / "a.txt").string(), (root() / "b dir/b.pdf").string(), (root() / "pipe").string(),
        (root() / "a.txt").string() });
    ASSERT_EQ(status.shared_files.size(), 3u);
    EXPECT_EQ(status.shared_files[0].id, 3u);
    EXPECT_EQ(status.shared_files[0].name, "a.txt");
    EXPECT_EQ(status.shared_files[0].size, 5u);
    EXPECT_EQ(status.shared_files[1].id, 4u);
    EXPECT_EQ(status.shared_files[1].name, "b.pdf");
    EXPECT_EQ(status.shared_files[1].path, (root() / "b dir/b.pdf").string());
    EXPECT_EQ(status.shared_files[2].id, 6u); // duplicates are kept
    // An empty list clears every offered file.
    EXPECT_TRUE(set_quick_drop_files({}).shared_files.empty());
}

// After 81 records the list holds the newest first and is capped at 80. f1 falls off, leaving f81
// at the front and f2 at the back.
TEST_F(DropState, TheReceivedListKeepsTheNewestEighty)
{
    for (int i = 1; i <= 81; ++i)
        record_received_file({ "f" + std::to_string(i), "/in/f" + std::to_string(i), 1, "10:00:00" });
    auto const status = quick_drop_status();
    ASSERT_EQ(status.received_files.size(), 80u);
    EXPECT_EQ(status.received_files.front().name, "f81");
    EXPECT_EQ(status.received_files.back().name, "f2");
    // The state JSON opens with the count of the capped list; 19 is the length of
    // `{"receivedCount":80`.
    EXPECT_EQ(quick_drop_state_json().substr(0, 19), "{\"receivedCount\":80");
}

// quick_drop_inbox_dir rereads user-dirs.dirs at every call. It expands $HOME, appends the drop
// subfolder and creates it. When the first XDG_DOWNLOAD_DIR names a folder under a root that does
// not exist, the second entry is used. With no file at all it falls back to the data directory.
TEST_F(DropState, InboxFollowsTheUserDirectoriesFileAtEveryCall)
{
    auto const config = root() / "config";
    write_file(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    EXPECT_EQ(quick_drop_inbox_dir(), (root() / "Téléchargements/Velmarix Drop").string());
    EXPECT_TRUE(std::filesystem::is_directory(root() / "Téléchargements/Velmarix Drop"));
    write_file(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/nonexistent-root-folder/dl\"\nXDG_DOWNLOAD_DIR=\"$HOME/Autre\"\n");
    EXPECT_EQ(quick_drop_inbox_dir(), (root() / "Autre/Velmarix Drop").string());
    std::filesystem::remove(config / "user-dirs.dirs");
    EXPECT_EQ(quick_drop_inbox_dir(), (data_dir() / "Velmarix Drop").string());
}

} // namespace
