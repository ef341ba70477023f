// Cloud-drive folders: which providers are found, and the order and filtering of a folder listing.
#include "tools/cloud_drives.h"

#include "core/test_env.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vone::tools {
namespace {

// Each test unsets the OneDrive variable and moves the working folder into the temporary root.
// TearDown moves it back before TempHome cleans up.
class CloudDrives : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ::unsetenv("OneDrive");
        std::filesystem::current_path(root()); // drive-letter names are relative to the working folder
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_start);
        TempHome::TearDown();
    }

    // Captured when the fixture object is built, before SetUp changes the folder, so TearDown can
    // return to it.
    std::filesystem::path m_start = std::filesystem::current_path();

    // The fields that vary with what is installed, compared as one value through the defaulted ==.
    struct Shown {
        std::string id, path;
        bool connected;
        bool operator==(Shown const&) const = default;
    };

    static std::vector<Shown> shown(std::vector<CloudDrive> const& drives)
    {
        std::vector<Shown> out;
        for (auto const& d : drives)
            out.push_back({ d.id, d.path, d.connected });
        return out;
    }
};

TEST_F(CloudDrives, NothingInstalledGivesTheFourMainProvidersDisconnected)
{
    // With nothing found, only the four main providers are listed, each with an empty path and
    // marked disconnected.
    auto const drives = list_cloud_drives();
    EXPECT_EQ(shown(drives), (std::vector<Shown> { { "onedrive", "", false }, { "gdrive", "", false },
                                 { "dropbox", "", false }, { "icloud", "", false } }));
    EXPECT_EQ(drives[0].name, "OneDrive");
    EXPECT_EQ(drives[0].icon, "\u2601\uFE0F");
    EXPECT_EQ(drives[0].provider, "onedrive");
    EXPECT_TRUE(drives[0].web_url.starts_with("https://"));
}

TEST_F(CloudDrives, FoundFoldersInPresetOrderEachUsedOnce)
{
    auto const home = root().string();
    std::filesystem::create_directories(root() / "Google Drive");
    std::filesystem::create_directories(root() / "Mon Drive");
    std::filesystem::create_directories(root() / "Dropbox");
    std::filesystem::create_directories(root() / "OneDrive");
    std::filesystem::create_directories(root() / "MEGA");
    // A folder literally named "P:\" stands in for a drive letter, and is found through that
    // relative name.
    std::filesystem::create_directories(root() / "P:\\");
    // A file, not a folder, so that provider is not found.
    write_file(root() / "Nextcloud", "un fichier, pas un dossier");
    // The variable names the Dropbox folder in other letters: OneDrive takes it, Dropbox is left without.
    ::setenv("OneDrive", (home + "/DROPBOX").c_str(), 1);
    // "Mon Drive" also exists, but Google Drive takes the gdrive slot, since only one folder is
    // used per provider.
    std::filesystem::create_directories(root() / "DROPBOX");

    // The main four are always present. Other providers appear only when found, after the main
    // four.
    EXPECT_EQ(shown(list_cloud_drives()),
        (std::vector<Shown> { { "onedrive", home + "/DROPBOX", true }, { "gdrive", home + "/Google Drive", true },
            { "dropbox", "", false }, { "icloud", "", false }, { "mega", home + "/MEGA", true },
            { "pcloud", "P:\\", true } }));

    // A variable naming a file falls back to ~/OneDrive.
    ::setenv("OneDrive", (home + "/Nextcloud").c_str(), 1);
    // The variable's path is not a folder, so the home's OneDrive folder is used instead.
    EXPECT_EQ(shown(list_cloud_drives())[0], (Shown { "onedrive", home + "/OneDrive", true }));
}

TEST_F(CloudDrives, ListingFoldersFirstWithoutHiddenNames)
{
    auto const dir = root() / "cloud";
    std::filesystem::create_directories(dir / "zeta");
    write_file(dir / "alpha", "a");
    write_file(dir / "Beta.TXT", "bb");
    write_file(dir / "Été.png", "");
    write_file(dir / ".cache", "");
    write_file(dir / "DESKTOP.INI", "");
    write_file(dir / "Thumbs.db", "");
    write_file(dir / "thumbs.db.old", "");
    write_file(dir / "archive.tar.gz", "");
    write_file(dir / "fin.", "");
    std::filesystem::create_directory_symlink(dir / "zeta", dir / "lien");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // UTIME_OMIT leaves the access time untouched; only the modification time is set, to a fixed
    // second. TZ is UTC above, so the shown time does not depend on the machine's zone.
    timespec const times[2] = { { 0, UTIME_OMIT }, { 1797244205, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "alpha").c_str(), times, 0), 0);

    auto const entries = list_cloud_dir(dir.string());
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (auto const& e : *entries)
        names.push_back(e.name);
    // Folders come first, then files, by name ignoring case, with the accented capital sorting
    // after plain letters. Dot names and the two system files are hidden in any case, but
    // thumbs.db.old is not. The link to a folder is listed among the files.
    EXPECT_EQ(names, (std::vector<std::string> {
                         "zeta", "alpha", "archive.tar.gz", "Beta.TXT", "fin.", "lien", "thumbs.db.old", "Été.png" }));
    auto const& zeta = (*entries)[0];
    EXPECT_TRUE(zeta.is_dir);
    // A folder's size is reported as 0.
    EXPECT_EQ(zeta.size, 0u);
    EXPECT_EQ(zeta.path, (dir / "zeta").string());
    EXPECT_EQ((*entries)[1].modified, "14/12/2026 10:30");
    // The extension is the part after the last dot, lowercased.
    EXPECT_EQ((*entries)[2].ext, "gz");
    EXPECT_EQ((*entries)[3].ext, "txt");
    EXPECT_EQ((*entries)[3].size, 2u);
    // A name ending in a dot has an empty extension.
    EXPECT_EQ((*entries)[4].ext, "");
    auto const& link = (*entries)[5];
    EXPECT_FALSE(link.is_dir); // the link is not followed
    EXPECT_EQ(link.size, (dir / "zeta").string().size());

    auto const missing = list_cloud_dir((root() / "absent").string());
    ASSERT_FALSE(missing);
    // The system text is prefixed with the module's own French message.
    EXPECT_EQ(missing.error().text, "Impossible de lire le dossier : No such file or directory (os error 2)");
}

} // namespace
} // namespace vone::tools
