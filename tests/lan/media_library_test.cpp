// The library scan: what enters it, in which order, and where the scan stops.
#include "lan/media_library.h"

#include "core/test_env.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using vone::lan::dlna_folder_label;
using vone::lan::dlna_media_kind;
using vone::lan::dlna_scan_folder;
using vone::lan::dlna_scan_library;
using vone::lan::MediaItem;

class MediaLibrary : public vone::test::TempHome {
protected:
    fs::path shared() const { return root() / "shared"; }

    static std::vector<std::string> names(std::vector<MediaItem> const& items)
    {
        std::vector<std::string> out;
        for (auto const& item : items)
            out.push_back(item.name);
        return out;
    }
};

TEST_F(MediaLibrary, SortsByFullLowerCaseAndNumbersFromOne)
{
    for (auto const* name : { "b.MP4", "A.mkv", "a.avi", "éa.mp3", "Éb.mp3", "a.b.mp4", "Zoo.ogg" })
        write_file(shared() / name, "x");
    auto const items = dlna_scan_library({ shared().string() }).items;
    // By the lower-cased names compared byte by byte: "a.avi" < "a.b.mp4" < "a.mkv" < "b.mp4" < "zoo.ogg",
    // then the accented names, whose lower case begins with the bytes C3 A9. An ASCII-only lower case
    // would put "Éb" (C3 89) before "éa".
    EXPECT_EQ(names(items), (std::vector<std::string> { "a.avi", "a.b.mp4", "A.mkv", "b.MP4", "Zoo.ogg", "éa.mp3", "Éb.mp3" }));
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, i + 1);
    auto const& mp4 = items[3];
    EXPECT_EQ(mp4.kind, "video");
    EXPECT_EQ(mp4.ext, "mp4");
    EXPECT_EQ(mp4.folder, "shared");
    EXPECT_EQ(mp4.path, (shared() / "b.MP4").string());
    EXPECT_EQ(mp4.size, 1u);
}

TEST_F(MediaLibrary, EqualNamesKeepTheScanOrder)
{
    write_file(root() / "one" / "Film.mp4", "1");
    write_file(root() / "two" / "film.mp4", "22");
    auto const items = dlna_scan_library({ (root() / "two").string(), (root() / "one").string() }).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].folder, "two");
    EXPECT_EQ(items[1].folder, "one");
}

TEST_F(MediaLibrary, TakesOnlyRegularFilesOfKnownKinds)
{
    write_file(shared() / "movie.srt", "x");
    write_file(shared() / "notes.txt", "x");
    write_file(shared() / "README", "x");
    write_file(shared() / ".mp4", "x");
    write_file(shared() / "picture.bmp", "x");
    write_file(shared() / "Holiday.JPEG", "x");
    write_file(shared() / "trailing.", "x");
    fs::create_directories(shared() / "folder.mkv");
    ASSERT_EQ(::mkfifo((shared() / "pipe.mp3").c_str(), 0600), 0);
    write_file(shared() / "sub" / "linked.flac", "x");
    fs::create_symlink(shared() / "sub" / "linked.flac", shared() / "link.flac");
    fs::create_symlink(root() / "missing.mp4", shared() / "dangling.mp4");
    // A name that is not UTF-8 is listed with an empty name, its extension still read.
    write_file(shared() / "caf\xE9.mp3", "x");

    auto const items = dlna_scan_library({ shared().string() }).items;
    std::map<std::string, std::string> kinds;
    for (auto const& item : items)
        kinds[item.name] = item.kind + "/" + item.ext;
    EXPECT_EQ(kinds, (std::map<std::string, std::string> { { "", "audio/mp3" }, { "Holiday.JPEG", "photo/jpeg" },
                         { "link.flac", "audio/flac" }, { "linked.flac", "audio/flac" },
                         { "picture.bmp", "photo/bmp" } }));
    for (auto const& item : items) {
        if (item.name.empty()) {
            EXPECT_EQ(item.path, (shared() / "caf\xEF\xBF\xBD.mp3").string());
        }
    }
}

TEST_F(MediaLibrary, ScansFiveLevels)
{
    write_file(shared() / "a" / "b" / "c" / "d" / "deepest.mp4", "x");
    write_file(shared() / "a" / "b" / "c" / "d" / "e" / "too-deep.mp4", "x");
    auto const items = dlna_scan_library({ shared().string() }).items;
    EXPECT_EQ(names(items), (std::vector<std::string> { "deepest.mp4" }));
}

// Links are followed while they stay in a shared folder; each real folder is entered once.
TEST_F(MediaLibrary, ListsOnlyFilesWhoseRealPathLiesInASharedFolder)
{
    write_file(shared() / "Films" / "film.mp4", "x");
    write_file(root() / "outside" / "secret.mp3", "x");
    write_file(root() / "second" / "other.ogg", "x");
    write_file(root() / "passwd", "root:x:0:0");
    struct Link {
        fs::path target;
        fs::path link;
    } const links[] = {
        { root() / "passwd", shared() / "film.mp3" },             // a file out of the share
        { root() / "outside", shared() / "Outside" },             // a folder out of the share
        { shared(), shared() / "Films" / "loop" },                // a loop back to the share
        { shared() / "Films", shared() / "Films again" },         // a second way into one folder
        { shared() / "Films" / "film.mp4", shared() / "alias.mp4" }, // a file link that stays inside
        { root() / "second" / "other.ogg", shared() / "other.ogg" }, // into another shared folder
    };
    for (auto const& l : links)
        fs::create_symlink(l.target, l.link);
    auto const library = dlna_scan_library({ shared().string(), (root() / "second").string() });
    std::vector<std::string> paths;
    for (auto const& item : library.items)
        paths.push_back(fs::path(item.path).lexically_relative(root()).string());
    // The films' folder is entered once, by whichever way the scan met first; a link to a file inside
    // the share is an item of its own.
    auto const film = std::find_if(paths.begin(), paths.end(), [](auto const& p) { return p.ends_with("/film.mp4"); });
    ASSERT_NE(film, paths.end());
    EXPECT_TRUE(*film == "shared/Films again/film.mp4" || *film == "shared/Films/film.mp4") << *film;
    paths.erase(film);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "second/other.ogg", "shared/alias.mp4", "shared/other.ogg" }));
    EXPECT_EQ(library.roots, (std::vector<std::string> { shared().string(), (root() / "second").string() }));
}

TEST_F(MediaLibrary, EntersNoFolderOnceTheLibraryIsFull)
{
    for (auto const* name : { "1.mp3", "2.mp3", "3.mp3" })
        write_file(shared() / name, "x");
    for (std::size_t filled : { 2999u, 3000u }) {
        std::vector<MediaItem> items(filled);
        vone::lan::ScanBounds bounds({ shared().string() });
        dlna_scan_folder(shared().string(), shared().string(), "shared", items, 0, bounds);
        // A folder entered with 2999 items adds all its files; with 3000 it is not entered.
        EXPECT_EQ(items.size(), filled == 2999 ? 3002u : 3000u) << filled;
    }
    std::vector<MediaItem> items;
    vone::lan::ScanBounds bounds({ shared().string() });
    dlna_scan_folder(shared().string(), shared().string(), "shared", items, 5, bounds);
    EXPECT_TRUE(items.empty());
}

TEST_F(MediaLibrary, SkipsWhatIsNotAFolder)
{
    write_file(root() / "file.mp4", "x");
    auto const items = dlna_scan_library({ (root() / "file.mp4").string(), (root() / "missing").string() }).items;
    EXPECT_TRUE(items.empty());
}

TEST(MediaLibraryLabels, AreTheFinalNameOrTheWholeText)
{
    struct Case {
        std::string folder;
        std::string label;
    } const cases[] = {
        { "/", "/" },
        { "/home/ana/Vidéos", "Vidéos" },
        { "/home/ana/Films/", "Films" },
        { "/home/ana/Films//", "Films" },
        { "relative", "relative" },
        { "/srv/caf\xE9", "/srv/caf\xEF\xBF\xBD" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dlna_folder_label(c.folder), c.label) << c.folder;
}

TEST(MediaLibraryKinds, FollowTheExtensionTable)
{
    struct Case {
        std::string_view ext;
        std::optional<std::string_view> kind;
    } const cases[] = {
        { "ts", "video" }, { "m2ts", "video" }, { "mpeg", "video" }, { "flv", "video" },
        { "wma", "audio" }, { "opus", "audio" }, { "flac", "audio" },
        { "bmp", "photo" }, { "webp", "photo" }, { "jpeg", "photo" },
        { "", std::nullopt }, { "srt", std::nullopt }, { "MP4", std::nullopt }, { "tiff", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dlna_media_kind(c.ext), c.kind) << c.ext;
}

} // namespace
