// The desktop trash: items go under files/ with a .trashinfo record, and nothing is ever replaced.
#include "tools/trash.h"

#include "core/test_env.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vone::tools {
namespace {

class Trash : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ::unsetenv("XDG_DATA_HOME");
    }

    // Tests that move into their home go back before it is removed, for the tests that run after.
    void TearDown() override
    {
        std::filesystem::current_path(m_start);
        TempHome::TearDown();
    }

    std::filesystem::path m_start = std::filesystem::current_path();

    std::filesystem::path trash() const { return root() / ".local" / "share" / "Trash"; }

    // 2026-12-14 10:30:05 UTC, written in local time; the tests set TZ to UTC.
    static core::SystemTime fixed_time() { return std::chrono::system_clock::from_time_t(1797244205); }
};

TEST_F(Trash, MovesItemsAndRecordsWhereTheyCameFrom)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto const file = root() / "mes documents" / "lettre é.txt";
    write_file(file, "chère madame");
    ASSERT_TRUE(move_to_trash(file.string(), fixed_time()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(read_file(trash() / "files" / "lettre é.txt"), "chère madame");
    EXPECT_EQ(read_file(trash() / "info" / "lettre é.txt.trashinfo"),
        "[Trash Info]\nPath=" + root().string() + "/mes%20documents/lettre%20%C3%A9.txt\n"
        "DeletionDate=2026-12-14T10:30:05\n");

    // A second item of the same name takes a new name; the first stays as it was.
    write_file(file, "deuxième");
    ASSERT_TRUE(move_to_trash(file.string(), fixed_time()));
    EXPECT_EQ(read_file(trash() / "files" / "lettre é.txt"), "chère madame");
    EXPECT_EQ(read_file(trash() / "files" / "lettre é.txt.2"), "deuxième");
    EXPECT_TRUE(std::filesystem::exists(trash() / "info" / "lettre é.txt.2.trashinfo"));

    // An item left in files/ without its record still keeps its name.
    write_file(trash() / "files" / "orphelin", "ancien");
    write_file(root() / "orphelin", "nouveau");
    ASSERT_TRUE(move_to_trash((root() / "orphelin").string(), fixed_time()));
    EXPECT_EQ(read_file(trash() / "files" / "orphelin"), "ancien");
    EXPECT_EQ(read_file(trash() / "files" / "orphelin.2"), "nouveau");
    EXPECT_FALSE(std::filesystem::exists(trash() / "info" / "orphelin.trashinfo"));
}

TEST_F(Trash, FoldersLinksAndRelativePaths)
{
    write_file(root() / "dossier" / "sous" / "f.txt", "f");
    std::filesystem::create_symlink(root() / "dossier", root() / "lien");
    std::filesystem::current_path(root());
    ASSERT_TRUE(move_to_trash("lien"));
    EXPECT_TRUE(std::filesystem::is_symlink(trash() / "files" / "lien")); // the link itself, not its target
    EXPECT_TRUE(std::filesystem::exists(root() / "dossier" / "sous" / "f.txt"));
    ASSERT_TRUE(move_to_trash("./dossier/"));
    EXPECT_EQ(read_file(trash() / "files" / "dossier" / "sous" / "f.txt"), "f");
    EXPECT_NE(read_file(trash() / "info" / "dossier.trashinfo").find("Path=" + root().string() + "/dossier\n"),
        std::string::npos);
}

TEST_F(Trash, FailuresAreDescribedInEnglish)
{
    auto const missing = root() / "absent.txt";
    auto const result = move_to_trash(missing.string());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "Error during a `trash` operation: could not access `" + missing.string()
            + "`: No such file or directory (os error 2)");
    EXPECT_FALSE(move_to_trash(""));
    EXPECT_FALSE(move_to_trash("/"));
}

TEST_F(Trash, ItemsOnAnotherVolumeGoToThatVolumesTrash)
{
    struct stat home_info {}, shm_info {};
    if (::stat(root().c_str(), &home_info) != 0 || ::stat("/dev/shm", &shm_info) != 0
        || home_info.st_dev == shm_info.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm writable on a volume of its own";
    // /dev/shm is the top of its volume, so its trash is /dev/shm/.Trash-$uid.
    std::string const uid = std::to_string(::getuid());
    char pattern[] = "/dev/shm/vone-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::filesystem::path const dir = pattern;
    std::string const name = dir.filename().string() + "-item";
    write_file(dir / name, "ailleurs");
    auto const result = move_to_trash((dir / name).string());
    std::filesystem::path const volume_trash = "/dev/shm/.Trash-" + uid;
    std::string const record = read_file(volume_trash / "info" / (name + ".trashinfo"));
    std::string const moved = read_file(volume_trash / "files" / name);
    std::filesystem::remove(volume_trash / "info" / (name + ".trashinfo"));
    std::filesystem::remove(volume_trash / "files" / name);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(moved, "ailleurs");
    // The place is recorded relative to the top of the volume.
    EXPECT_EQ(record.substr(0, record.find("\nDeletionDate=")), "[Trash Info]\nPath=" + dir.filename().string() + "/" + name);
    EXPECT_FALSE(std::filesystem::exists(trash() / "files" / name));
}

} // namespace
} // namespace vone::tools
