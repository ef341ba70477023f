/*
 * Checks replace_file_contents, which writes a whole new content over a document path and returns
 * the byte count or an error. Tests run in a temporary home and inspect the resulting bytes, the
 * permission bits and the folder listing, which shows that no side file is left behind. Failure
 * cases check the exact error text and that the previous content survives.
 */
#include "documents/package_file.h"

#include "core/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::docs {
namespace {

namespace fs = std::filesystem;

class PackageFile : public test::TempHome {
protected:
    // The names are sorted, so listing comparisons do not depend on directory order.
    std::vector<std::string> folder_names(fs::path const& folder)
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A message pattern with one placeholder. The tests show it filled with the system error when the
// file cannot be created, but not when a write fails.
constexpr std::string_view CREATE_FAILED = "Création .docx impossible : {}";

TEST_F(PackageFile, ReplacesWholeAndKeepsTheMode)
{
    auto const path = root() / "doc.docx";
    // The older content is longer than the new one, so an in-place overwrite without truncation
    // would leave a tail.
    write_file(path, "an older and longer document");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    auto size = replace_file_contents(path, "new", CREATE_FAILED);
    ASSERT_TRUE(size) << size.error().text;
    EXPECT_EQ(*size, 3u);
    EXPECT_EQ(read_file(path), "new");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the document remains, so no temporary file lingers beside it.
    EXPECT_EQ(folder_names(root()), (std::vector<std::string> { "doc.docx" }));
}

TEST_F(PackageFile, NewFileTakesTheUmask)
{
    // The umask is process-wide and is restored right after the call; with 022, a new file must
    // get 0644.
    auto const old_mask = ::umask(022);
    auto size = replace_file_contents(root() / "new.docx", "abc", CREATE_FAILED);
    ::umask(old_mask);
    ASSERT_TRUE(size);
    struct stat st { };
    ASSERT_EQ(::stat((root() / "new.docx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(PackageFile, LinkIsKeptAndItsTargetReplaced)
{
    fs::create_directories(root() / "real");
    write_file(root() / "real" / "doc.docx", "old");
    // A relative link: the link must stay a link, its target must receive the content, and no
    // extra file may appear in the target's folder.
    fs::create_symlink("real/doc.docx", root() / "link.docx");
    auto size = replace_file_contents(root() / "link.docx", "newer", CREATE_FAILED);
    ASSERT_TRUE(size) << size.error().text;
    EXPECT_EQ(*size, 5u);
    EXPECT_TRUE(fs::is_symlink(root() / "link.docx"));
    EXPECT_EQ(read_file(root() / "real" / "doc.docx"), "newer");
    EXPECT_EQ(folder_names(root() / "real"), (std::vector<std::string> { "doc.docx" }));
}

TEST_F(PackageFile, FailuresLeaveTheOldFile)
{
    auto const missing = replace_file_contents(root() / "no" / "such" / "doc.docx", "x", CREATE_FAILED);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Création .docx impossible : No such file or directory (os error 2)");

    // A device is written in place; /dev/full refuses every byte.
    auto const full = replace_file_contents("/dev/full", "x", CREATE_FAILED);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text, "No space left on device (os error 28)");

    // Root ignores directory permissions, so the refusal can only be observed for other users.
    if (::geteuid() != 0) {
        fs::create_directories(root() / "locked");
        write_file(root() / "locked" / "doc.docx", "keep");
        // The folder allows read and search but not write. Permissions are restored before the
        // assertions, so the temporary home can still be removed if one of them fails.
        fs::permissions(root() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        auto const refused = replace_file_contents(root() / "locked" / "doc.docx", "x", CREATE_FAILED);
        fs::permissions(root() / "locked", fs::perms::owner_all);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, "Création .docx impossible : Permission denied (os error 13)");
        EXPECT_EQ(read_file(root() / "locked" / "doc.docx"), "keep");
    }
}

} // namespace
} // namespace vone::docs
