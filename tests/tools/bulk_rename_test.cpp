// Bulk rename: the filter, the listing and the renamings, which never replace an existing file.
#include "tools/bulk_rename.h"

#include "core/test_env.h"

namespace vone::tools {
namespace {

using BulkRename = test::TempHome;

// Names in listing order, for comparing against expected lists.
std::vector<std::string> names_of(std::vector<FileEntry> const& files)
{
    std::vector<std::string> names;
    for (auto const& file : files)
        names.push_back(file.name);
    return names;
}

// Each comma-separated piece is trimmed, stripped of its leading dots and lowercased; empty pieces
// are dropped. Trimming comes before dot stripping, which is why ". jpg" keeps its blank. "Ä" is
// left as it is while the ASCII letters are lowercased.
TEST(ExtensionFilter, Pieces)
{
    struct Case {
        std::string_view filter;
        std::vector<std::string> expected;
    };
    Case const cases[] = {
        { " JPG, .png,,..Gif ,.", { "jpg", "png", "gif" } },
        { ". jpg", { " jpg" } }, // only leading dots go; the blank after them stays
        { "", {} },
        { "Ä.TXT", { "Ä.txt" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(parse_extension_filter(c.filter), c.expected);
    }
}

TEST_F(BulkRename, ListsTheFolderFilesFilteredAndSorted)
{
    auto const dir = root() / "d";
    write_file(dir / "b.txt", "b");
    write_file(dir / "a.JPG", "aa");
    write_file(dir / "c.jpeg", "");
    write_file(dir / "sans-point", "");
    write_file(dir / ".cache", "");
    write_file(dir / "sub" / "x.jpg", "");
    std::filesystem::create_symlink(dir / "b.txt", dir / "lien.txt");
    std::filesystem::create_directory_symlink(dir / "sub", dir / "vers-sub");

    // Only the folder's own regular files and links are listed, sorted by name. The subfolder, its
    // contents and the link to a folder are left out.
    auto const all = list_rename(dir.string(), "");
    ASSERT_TRUE(all);
    EXPECT_EQ(names_of(*all),
        (std::vector<std::string> { ".cache", "a.JPG", "b.txt", "c.jpeg", "lien.txt", "sans-point" }));
    // ext is lowercased and carries no dot.
    EXPECT_EQ((*all)[1].ext, "jpg");
    EXPECT_EQ((*all)[1].path, (dir / "a.JPG").string());
    // A name whose only dot is the leading one has no extension.
    EXPECT_EQ((*all)[0].ext, "");
    EXPECT_EQ((*all)[4].size, (dir / "b.txt").string().size()); // the link's own length

    // A trailing slash on the folder, and blanks and a dot in the filter, are all tolerated.
    auto const jpg = list_rename(dir.string() + "/", " .JPG");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(names_of(*jpg), std::vector<std::string> { "a.JPG" });
    EXPECT_EQ((*jpg)[0].path, (dir / "a.JPG").string()); // no doubled "/"

    auto const missing = list_rename((root() / "absent").string(), "");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
    EXPECT_EQ(list_rename((dir / "b.txt").string(), "").error().text, "Not a directory (os error 20)");
}

TEST_F(BulkRename, RenamingsInTurnWithoutReplacingAnything)
{
    auto const d = root() / "d";
    write_file(d / "un.txt", "1");
    write_file(d / "deux.txt", "2");
    write_file(d / "trois.txt", "3");
    std::filesystem::create_symlink(d / "nulle-part", d / "lien-casse");
    auto const p = [&](char const* name) { return (d / name).string(); };

    // The operations run in turn, each against the state the earlier ones left. This is why the
    // second "trois.txt" fails after the first has moved it.
    auto const results = execute_rename_ops({
        { p("un.txt"), p("un.txt") },          // same path
        { p("un.txt"), p("deux.txt") },        // target exists
        { p("deux.txt"), p("un.txt") },        // the other half of a swap: exists too
        { p("trois.txt"), p("3.txt") },        // moved
        { p("trois.txt"), p("encore.txt") },   // already moved away
        { p("3.txt"), p("lien-casse") },       // a dangling link is an entry too
        { p("3.txt"), p("absent/3.txt") },     // missing folder
        { p("un.txt"), p("UN.txt") },          // a case change on a case-sensitive system: a plain move
    });
    struct Expected {
        bool ok, skipped;
        std::optional<std::string> error;
    };
    // Only a rename onto itself is marked skipped, and it counts as success. Every refusal carries
    // an error text: the module's own for an existing target, the system's otherwise.
    std::vector<Expected> const expected = {
        { true, true, std::nullopt },
        { false, false, "Un fichier porte déjà ce nom" },
        { false, false, "Un fichier porte déjà ce nom" },
        { true, false, std::nullopt },
        { false, false, "No such file or directory (os error 2)" },
        { false, false, "Un fichier porte déjà ce nom" },
        { false, false, "No such file or directory (os error 2)" },
        { true, false, std::nullopt },
    };
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].ok, expected[i].ok);
        EXPECT_EQ(results[i].skipped, expected[i].skipped);
        EXPECT_EQ(results[i].error, expected[i].error);
    }
    // un.txt ended as UN.txt. The refused swap left deux.txt with its own contents, and the
    // dangling link was not replaced.
    EXPECT_EQ(read_file(d / "UN.txt"), "1");
    EXPECT_EQ(read_file(d / "deux.txt"), "2");
    EXPECT_EQ(read_file(d / "3.txt"), "3");
    EXPECT_TRUE(std::filesystem::is_symlink(d / "lien-casse"));
    // An empty list of operations gives an empty list of results.
    EXPECT_TRUE(execute_rename_ops({}).empty());
}

} // namespace
} // namespace vone::tools
