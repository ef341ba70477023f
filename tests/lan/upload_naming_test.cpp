// Names of received files: what a phone sends can neither leave the inbox nor replace a file.
#include "lan/upload_naming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vone::lan;

// Seconds value handed to the naming functions as the current time; it shows up verbatim in the
// fallback names "fichier_1765000000.bin" and "1765000000_x" below.
constexpr std::int64_t NOW = 1765000000;

// Concatenates piece count times; a count of zero or less gives an empty string.
std::string repeat(std::string const& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Each row traces one rule through its expected value: in "../../etc/passwd" both ".." and both
// "/" become "_", giving four underscores before "etc_passwd". "..." keeps only its third dot once
// the first pair becomes "_". ".\x01." falls back to the generated name because the control byte
// is dropped only after the ".." step, leaving a dots-only name handled like ".". Malformed
// escapes such as "%ZZ%4" are kept as they are.
TEST(SanitizeUploadName, Table)
{
    struct Case {
        std::string raw;
        std::string expected;
    } const cases[] = {
        { "photo.jpg", "photo.jpg" },
        { "../../etc/passwd", "____etc_passwd" },
        { "..\\..\\win.ini", "____win.ini" },
        { "  ", "fichier_1765000000.bin" },
        { "", "fichier_1765000000.bin" },
        { ".", "fichier_1765000000.bin" },
        { "..", "_" },
        { " . ", "fichier_1765000000.bin" },
        { "...", "_." },
        { "a*b:c?d\"e<f>g|h", "a_b_c_d_e_f_g_h" },
        // The name is decoded once more: %2541 arrives here as %41 and becomes "A".
        { "%41bc", "Abc" },
        { "%2F..%2Fx", "___x" },
        { "a+b.txt", "a b.txt" },
        // Control characters go, C1 controls included, after the ".." step.
        { "re\x01port\x7f.pdf", "report.pdf" },
        { "a%00b", "ab" },
        { "tab\u0085ed", "tabed" },
        { ".\x01.", "fichier_1765000000.bin" },
        { "\t note.txt \n", "note.txt" },
        { "\u00a0nbsp\u3000", "nbsp" },
        { "%ZZ%4", "%ZZ%4" },
        { ".bashrc", ".bashrc" },
        { "résumé (final).pdf", "résumé (final).pdf" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(sanitize_upload_name(c.raw, NOW), c.expected);
    }
}

// Characters are cut at 180 first, then bytes at 200, never splitting a character: 300 "é" become
// 180 (360 bytes), then 100 (200 bytes). "日" stops at 66 because a 67th would make 201 bytes. "a"
// plus 60 emoji keeps 49 emoji (1 + 196 = 197 bytes), since a 50th would reach 201.
TEST(SanitizeUploadName, LongNamesAreCutByCharactersThenBytes)
{
    EXPECT_EQ(sanitize_upload_name(repeat("a", 300), NOW), repeat("a", 180));
    EXPECT_EQ(sanitize_upload_name(repeat("é", 300), NOW), repeat("é", 100)); // 2 bytes each: 200 bytes
    EXPECT_EQ(sanitize_upload_name(repeat("日", 300), NOW), repeat("日", 66)); // 3 bytes each: 198 bytes
    EXPECT_EQ(sanitize_upload_name(repeat("😀", 300), NOW), repeat("😀", 50)); // 4 bytes each
    EXPECT_EQ(sanitize_upload_name("a" + repeat("😀", 60), NOW), "a" + repeat("😀", 49));
}

// Each test gets a fresh directory of its own under /tmp, removed with everything in it
// afterwards.
class InboxFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vone-inbox-XXXXXX";
        // mkdtemp replaces the XXXXXX inside pattern in place, so on success pattern holds the
        // created path.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_inbox = pattern;
    }
    void TearDown() override { fs::remove_all(m_inbox); }

    // Creates or overwrites a regular file in the inbox; the default content lets a test check
    // later that an existing file was left alone.
    void put(std::string const& name, std::string const& bytes = "old") const
    {
        std::ofstream(m_inbox / name, std::ios::binary) << bytes;
    }
    std::string in_inbox(std::string const& name) const { return (m_inbox / name).string(); }
    std::string read(std::string const& name) const
    {
        std::ifstream in(m_inbox / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_inbox;
};

// The number goes before the last extension ("archive.tar_1.gz", "notes_1."), a leading dot is not
// an extension (".bashrc_1"), numbers already taken are skipped ("fichier_2", since fichier_1
// exists), and a directory counts as taken.
TEST_F(InboxFolder, UniquePathTable)
{
    put("photo.jpg");
    put("archive.tar.gz");
    put(".bashrc");
    put("fichier");
    put("fichier_1");
    put("notes.");
    fs::create_directory(m_inbox / "folder.d");
    struct Case {
        std::string name;
        std::string expected;
    } const cases[] = {
        { "new.jpg", "new.jpg" },
        { "photo.jpg", "photo_1.jpg" },
        { "archive.tar.gz", "archive.tar_1.gz" },
        { ".bashrc", ".bashrc_1" },
        { "fichier", "fichier_2" },
        { "notes.", "notes_1." },
        { "folder.d", "folder_1.d" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = unique_inbox_path(m_inbox.string(), c.name, NOW);
        EXPECT_EQ(path, in_inbox(c.expected));
        // The created file must land on the path unique_inbox_path predicted just before; creating
        // it also takes that name away from any later row.
        auto file = create_inbox_file(m_inbox.string(), c.name, NOW);
        ASSERT_TRUE(file) << file.error().text;
        EXPECT_EQ(file->path, path);
    }
}

TEST_F(InboxFolder, AllNumbersTakenFallsBackToUnixSeconds)
{
    put("x");
    // With x and x_1 up to x_9999 all present, no numbered name is left, so the name falls back to
    // the seconds value placed before the original name.
    for (int n = 1; n <= 9999; ++n)
        put("x_" + std::to_string(n));
    EXPECT_EQ(unique_inbox_path(m_inbox.string(), "x", NOW), in_inbox("1765000000_x"));
    auto file = create_inbox_file(m_inbox.string(), "x", NOW);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, in_inbox("1765000000_x"));
    // When even that name exists, the upload fails with the system's text instead of replacing it.
    auto again = create_inbox_file(m_inbox.string(), "x", NOW);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "File exists (os error 17)");
    // The file made by the first call is still empty, so the refused second call did not write
    // into it.
    EXPECT_EQ(read("1765000000_x"), "");
}

TEST_F(InboxFolder, LinksAreNeverFollowedAndFilesNeverTruncated)
{
    char outside_pattern[] = "/tmp/vone-outside-XXXXXX";
    ASSERT_NE(::mkdtemp(outside_pattern), nullptr);
    fs::path const outside = outside_pattern;
    put("kept.txt", "precious");
    // A link to a file that does not exist yet: following it would create planted.txt outside the
    // inbox.
    fs::create_symlink(outside / "planted.txt", m_inbox / "dangling.txt");
    {
        std::ofstream(outside / "target.txt") << "outside";
    }
    fs::create_symlink(outside / "target.txt", m_inbox / "link.txt");

    auto dangling = create_inbox_file(m_inbox.string(), "dangling.txt", NOW);
    ASSERT_TRUE(dangling);
    // A dangling link still occupies its name, so the upload moves to a numbered name and nothing
    // appears at the link's target.
    EXPECT_EQ(dangling->path, in_inbox("dangling_1.txt"));
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));

    auto linked = create_inbox_file(m_inbox.string(), "link.txt", NOW);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->path, in_inbox("link_1.txt"));

    auto kept = create_inbox_file(m_inbox.string(), "kept.txt", NOW);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, in_inbox("kept_1.txt"));
    // Neither the existing regular file nor the file behind link.txt is rewritten.
    EXPECT_EQ(read("kept.txt"), "precious");
    std::ifstream target(outside / "target.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "outside");
    fs::remove_all(outside);
}

TEST_F(InboxFolder, ParallelUploadsOfOneNameGetTheirOwnFiles)
{
    // Sixteen threads ask for the same name at once, and each must come away with a file of its
    // own.
    constexpr int uploads = 16;
    std::vector<std::string> paths(uploads);
    std::vector<std::thread> threads;
    for (int i = 0; i < uploads; ++i) {
        threads.emplace_back([&, i] {
            auto file = create_inbox_file(m_inbox.string(), "same.jpg", NOW);
            // A failed create leaves its slot empty, which the count("") check below catches.
            if (file)
                paths[static_cast<std::size_t>(i)] = file->path;
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Duplicates collapse in the set, so a size of 16 means every thread got a different path.
    std::set<std::string> const distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(uploads));
    EXPECT_EQ(distinct.count(""), 0u);
}

} // namespace
