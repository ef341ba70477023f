// Shredding: files gone without leftovers, and every refusal leaving the file as it was.
#include "core/test_env.h"
#include "tools/shredder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::tools {
namespace {

namespace fs = std::filesystem;

class ShredderTest : public test::TempHome {
protected:
    std::string path(std::string const& name) const { return (root() / name).string(); }

    std::vector<std::string> names_in(fs::path const& folder) const
    {
        std::vector<std::string> names;
        for (auto const& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(IsSystemPath, GuardTable)
{
    struct Case {
        std::string_view path;
        bool refused;
    };
    constexpr Case cases[] = {
        { "/usr/lib/x", true },
        { "/USR/lib/x", true },
        { "/bin/ls", true },
        { "/Etc/passwd", true },
        { "/System/x", true },
        { "/home/léa/Windows/x", true },
        { "C:\\WINDOWS\\system32", true },
        { "/mnt/c/Program Files (x86)/app", true },
        { "/mnt/c/program filesX/app", true },
        { "/usrdata/x", false },
        { "/usr", false },
        { "/home/léa/windows", false }, // no separator after the name
        { "/home/léa/mywindows/x", false },
        { "relative/usr/x", false },
        { "/home/léa/notes.txt", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_system_path(c.path), c.refused);
    }
}

TEST_F(ShredderTest, FilesAreDestroyedWithoutLeftovers)
{
    fs::create_directories(root() / "dossier");
    for (std::size_t size : { std::size_t { 0 }, std::size_t { 5 }, std::size_t { 65537 } }) {
        SCOPED_TRACE(size);
        std::string const file = (root() / "dossier" / "secret.txt").string();
        write_file(file, std::string(size, 'S'));
        // A descriptor kept open on the data shows what the shredding left in it: nothing.
        int const kept = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(kept, 0);
        auto const shredded = shred_file(file);
        ASSERT_TRUE(shredded) << shredded.error().text;
        EXPECT_TRUE(names_in(root() / "dossier").empty());
        struct stat left { };
        ASSERT_EQ(::fstat(kept, &left), 0);
        EXPECT_EQ(left.st_size, 0);
        ::close(kept);
    }

    // A bare name is shredded in the current folder.
    write_file(path("bare.txt"), "x");
    auto const previous = fs::current_path();
    fs::current_path(root());
    auto const shredded = shred_file("bare.txt");
    fs::current_path(previous);
    ASSERT_TRUE(shredded) << shredded.error().text;
    EXPECT_FALSE(fs::exists(path("bare.txt")));
}

TEST_F(ShredderTest, RefusalsLeaveEverythingInPlace)
{
    write_file(path("target.txt"), "keep me");
    fs::create_symlink(path("target.txt"), path("link"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    fs::create_directories(path("folder"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // A second name for a file elsewhere: shredding it would empty that other file.
    fs::create_directories(path("elsewhere"));
    write_file(path("elsewhere/system.conf"), "system data");
    fs::create_hard_link(path("elsewhere/system.conf"), path("hard-link"));

    struct Case {
        std::string path;
        std::string_view error;
    };
    Case const cases[] = {
        { path("missing"), "Fichier introuvable." },
        { path("dangling"), "Fichier introuvable." },
        { path("folder"), "Seuls les fichiers individuels peuvent être broyés." },
        { path("pipe"), "Seuls les fichiers individuels peuvent être broyés." },
        // A link is refused rather than followed to a file the user did not name.
        { path("link"), "Seuls les fichiers individuels peuvent être broyés." },
        { path("hard-link"), "Fichier lié ailleurs : suppression sécurisée refusée." },
        // The system would read the name only up to the NUL byte and reach "target.txt".
        { path("target.txt") + std::string(1, '\0') + "x", "Fichier introuvable." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const shredded = shred_file(c.path);
        ASSERT_FALSE(shredded);
        EXPECT_EQ(shredded.error().text, c.error);
    }
    EXPECT_EQ(read_file(path("target.txt")), "keep me");
    EXPECT_EQ(read_file(path("hard-link")), "system data");
    EXPECT_EQ(read_file(path("elsewhere/system.conf")), "system data");
    EXPECT_EQ(names_in(root()),
        (std::vector<std::string> { "dangling", "elsewhere", "folder", "hard-link", "link", "pipe", "target.txt" }));
}

// The guard also looks at where the path leads once its folders are resolved: a parent reference or a
// linked folder does not get around it. The file checked is one this test creates under /etc.
TEST_F(ShredderTest, GuardSeesThroughParentReferencesAndLinkedFolders)
{
    char name[] = "/etc/.vone-shred-test-XXXXXX";
    int const fd = ::mkstemp(name);
    if (fd < 0)
        GTEST_SKIP() << "/etc is not writable here";
    ::close(fd);
    std::string const file = name;
    struct Cleanup {
        std::string path;
        ~Cleanup() { ::unlink(path.c_str()); }
    } const cleanup { file };
    std::string const base = file.substr(5);
    fs::create_directory_symlink("/etc", root() / "etc-link");

    std::string const via_parent = root().string() + "/../../../../../../../../etc/" + base;
    std::string const via_link = (root() / "etc-link").string() + "/" + base;
    for (std::string const& route : { via_parent, via_link }) {
        SCOPED_TRACE(route);
        auto const shredded = shred_file(route);
        ASSERT_FALSE(shredded);
        EXPECT_EQ(shredded.error().text, "Par sécurité, les dossiers système ne peuvent pas être broyés.");
    }
    EXPECT_EQ(shred_file(file).error().text, "Par sécurité, les dossiers système ne peuvent pas être broyés.");
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
} // namespace vone::tools
