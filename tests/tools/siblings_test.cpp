// The sibling listings of the image viewer and the media player.
#include "tools/siblings.h"

#include "core/test_env.h"

namespace vone::tools {
namespace {

class Siblings : public test::TempHome {
protected:
    // Tests that move into their home go back before it is removed, for the tests that run after.
    void TearDown() override
    {
        std::filesystem::current_path(m_start);
        TempHome::TearDown();
    }

private:
    std::filesystem::path m_start = std::filesystem::current_path();
};

std::vector<std::string> names_of(std::vector<FileEntry> const& files)
{
    std::vector<std::string> names;
    for (auto const& file : files)
        names.push_back(file.name);
    return names;
}

TEST_F(Siblings, ImagesOfTheFolderSortedWithTheOpenedOnesPosition)
{
    auto const photos = root() / "photos";
    write_file(photos / "a.jpg", "1");
    write_file(photos / "B.PNG", "22");
    write_file(photos / "c.txt", "");
    write_file(photos / "d.Jpeg", "333");
    write_file(photos / ".png", "");
    write_file(photos / "sub" / "e.png", "");
    std::filesystem::create_directory(photos / "dossier.png");
    std::filesystem::create_symlink(photos / "a.jpg", photos / "lien.gif");
    std::filesystem::create_symlink(photos / "absent.jpg", photos / "casse.jpg");
    write_file(photos / "Éclair.png", "");
    write_file(photos / "zèbre.png", "");

    auto const listing = list_sibling_images((photos / "B.PNG").string());
    EXPECT_EQ(listing.dir, photos.string());
    EXPECT_EQ(names_of(listing.files),
        (std::vector<std::string> { "a.jpg", "B.PNG", "d.Jpeg", "lien.gif", "zèbre.png", "Éclair.png" }));
    EXPECT_EQ(listing.index, 1);
    EXPECT_EQ(listing.files[2].ext, "jpeg");
    EXPECT_EQ(listing.files[2].path, (photos / "d.Jpeg").string());
    EXPECT_EQ(listing.files[2].size, 3u);
    // A link is listed with its own length, not its target's.
    EXPECT_EQ(listing.files[3].size, (photos / "a.jpg").string().size());

    struct Case {
        std::string path;
        std::int64_t index;
    };
    Case const cases[] = {
        { (photos / "b.png").string(), 1 },    // found whatever its case
        { (photos / "c.txt").string(), -1 },   // not an image, so not among the files
        { (photos / "absent.png").string(), -1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(list_sibling_images(c.path).index, c.index);
    }
}

TEST_F(Siblings, MediaWithItsSubtitles)
{
    auto const films = root() / "films";
    write_file(films / "film.mkv", "v");
    write_file(films / "film.srt", "s");
    write_file(films / "film.fr.vtt", "v");
    write_file(films / "notes.txt", "n");
    auto const listing = list_sibling_media((films / "film.mkv").string());
    EXPECT_EQ(names_of(listing.files), std::vector<std::string> { "film.mkv" });
    EXPECT_EQ(listing.index, 0);
    EXPECT_EQ(names_of(listing.subtitles), (std::vector<std::string> { "film.fr.vtt", "film.srt" }));
}

TEST_F(Siblings, PathsWithoutAListableFolder)
{
    struct Case {
        std::string path;
        std::string dir;
    };
    Case const cases[] = {
        { (root() / "absent" / "x.png").string(), (root() / "absent").string() },
        { "/", "" },
        { "", "" },
        { "x.png", "" }, // a bare name has an empty folder, which is not the working folder
    };
    std::filesystem::current_path(root());
    write_file(root() / "x.png", "");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const listing = list_sibling_images(c.path);
        EXPECT_EQ(listing.dir, c.dir);
        EXPECT_TRUE(listing.files.empty());
        EXPECT_EQ(listing.index, -1);
    }
}

} // namespace
} // namespace vone::tools
