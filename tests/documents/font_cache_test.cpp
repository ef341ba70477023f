// The slug rule, the cache folder and the reading of cached font files into faces.
#include "core/base64.h"
#include "core/test_env.h"
#include "documents/font_cache.h"

#include <filesystem>
#include <string>

namespace vone::docs {
namespace {

namespace fs = std::filesystem;

TEST(FontSlug, NamesToCacheStems)
{
    struct Case {
        std::string_view name, slug;
    };
    Case const cases[] = {
        { "Open Sans", "open_sans" },
        { "Source Sans 3", "source_sans_3" },
        { "Plus Jakarta Sans", "plus_jakarta_sans" },
        { "PT Serif", "pt_serif" },
        // Unicode white space around the name goes, whatever its kind: tab, no-break and ideographic spaces.
        { "  Plus Jakarta Sans \t", "plus_jakarta_sans" },
        { "\u00A0\u3000PT Serif\u2028", "pt_serif" },
        // Inside the name every character is one "_": runs are kept, nothing is trimmed afterwards.
        { "Open  Sans", "open__sans" },
        { "Open\u00A0Sans", "open_sans" },
        { "Crème Brûlée", "cr_me_br_l_e" },
        { "Noto 日本", "noto___" },
        { "Emoji \U0001F600", "emoji__" },
        { "-Fira Sans-", "_fira_sans_" },
        // A zero-width space is not white space, so it is not trimmed.
        { "\u200BInter", "_inter" },
        // Path characters cannot lead out of the cache folder.
        { "../../.ssh/id", "_______ssh_id" },
        { "a/b\\c", "a_b_c" },
        // A byte that is not UTF-8 still counts as one character.
        { "Lat\xE9o", "lat_o" },
        { "", "" },
        { " \t ", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(font_slug(c.name), c.slug);
    }
}

class FontCache : public test::TempHome {
protected:
    fs::path fonts() const { return data_dir() / "fonts"; }

    // A stand-in for a font file: the reader only looks at names and sizes.
    static std::string bytes_of(std::size_t size, char fill)
    {
        std::string bytes(size, fill);
        if (size > 0)
            bytes[0] = '\0'; // binary data, not text
        return bytes;
    }
};

TEST_F(FontCache, ReadsTheThreeSlotsInOrder)
{
    // Written in reverse order, so the order of the reply cannot come from the folder.
    write_file(fonts() / "lora_400i.ttf", bytes_of(300, 'i'));
    write_file(fonts() / "lora_700.ttf", bytes_of(400, 'b'));
    write_file(fonts() / "lora_400.ttf", bytes_of(500, 'r'));

    auto const faces = read_cached_font_faces("Lora", "Lora");
    ASSERT_EQ(faces.size(), 3u);
    struct Expected {
        std::string_view weight, style;
        std::size_t size;
        char fill;
    };
    Expected const expected[] = { { "400", "normal", 500, 'r' }, { "700", "normal", 400, 'b' }, { "400", "italic", 300, 'i' } };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faces[i].family, "Lora");
        EXPECT_EQ(faces[i].requested_family, "Lora");
        EXPECT_EQ(faces[i].weight, expected[i].weight);
        EXPECT_EQ(faces[i].style, expected[i].style);
        EXPECT_EQ(faces[i].format, "truetype");
        EXPECT_EQ(faces[i].data_base64, core::base64_encode(bytes_of(expected[i].size, expected[i].fill)));
    }
}

TEST_F(FontCache, FaceRecordKeysAndBase64)
{
    write_file(fonts() / "tinos_700.ttf", std::string(255, 'A') + "\xFF\xFE");
    auto const faces = read_cached_font_faces("Tinos", "Times New Roman");
    ASSERT_EQ(faces.size(), 1u);
    // The family read and the family asked for are kept apart, each as given.
    std::string base64;
    for (int i = 0; i < 85; ++i)
        base64 += "QUFB"; // "AAA"
    base64 += "//4=";     // FF FE, padded
    std::string const expected = R"({"family":"Tinos","requestedFamily":"Times New Roman","weight":"700","style":"normal",)"
                                 R"("format":"truetype","data_base64":")"
        + base64 + R"("})";
    EXPECT_EQ(core::OrderedJson(faces[0]).dump(), expected);
}

TEST_F(FontCache, SkipsWhatIsNotAFont)
{
    write_file(fonts() / "caveat_400.ttf", bytes_of(256, 'x'));  // too small to be a font
    write_file(fonts() / "caveat_700.ttf", bytes_of(257, 'x'));  // the smallest file taken
    fs::create_directories(fonts() / "caveat_400i.ttf");         // a folder of that name
    write_file(fonts() / "oswald_400.ttf", "");
    fs::create_symlink(fonts() / "missing.ttf", fonts() / "oswald_700.ttf");
    fs::create_symlink(fonts() / "caveat_700.ttf", fonts() / "oswald_400i.ttf"); // followed

    auto const caveat = read_cached_font_faces("Caveat", "Caveat");
    ASSERT_EQ(caveat.size(), 1u);
    EXPECT_EQ(caveat[0].weight, "700");
    EXPECT_EQ(caveat[0].style, "normal");

    auto const oswald = read_cached_font_faces("Oswald", "Oswald");
    ASSERT_EQ(oswald.size(), 1u);
    EXPECT_EQ(oswald[0].style, "italic");

    EXPECT_TRUE(read_cached_font_faces("Pacifico", "Pacifico").empty());
}

TEST_F(FontCache, FindsFilesByTheFamilySlug)
{
    write_file(fonts() / "plus_jakarta_sans_400.ttf", bytes_of(1000, 'p'));
    for (auto const* name : { "Plus Jakarta Sans", " Plus Jakarta Sans\t", "PLUS JAKARTA SANS", "plus-jakarta-sans" }) {
        SCOPED_TRACE(name);
        auto const faces = read_cached_font_faces(name, "Asked");
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].family, name); // as given, not the slug and not trimmed
        EXPECT_EQ(faces[0].requested_family, "Asked");
    }
    EXPECT_TRUE(read_cached_font_faces("Plus Jakarta  Sans", "x").empty());
}

TEST_F(FontCache, FolderComesBackAfterRemoval)
{
    EXPECT_EQ(font_cache_dir(), fonts().string());
    EXPECT_TRUE(fs::is_directory(fonts()));
    fs::remove_all(data_dir());
    EXPECT_TRUE(read_cached_font_faces("Lora", "Lora").empty());
    EXPECT_TRUE(fs::is_directory(fonts()));
}

TEST_F(FontCache, UnmakeableFolderGivesNoFaces)
{
    // The data folder's parent is a plain file, so neither the folder nor "fonts" can be made.
    write_file(root() / "config", "not a folder");
    EXPECT_TRUE(read_cached_font_faces("Lora", "Lora").empty());
    EXPECT_FALSE(fs::exists(fonts()));
}

} // namespace
} // namespace vone::docs
