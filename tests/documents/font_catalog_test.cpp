// The catalogue's cached flags and the loading of every cached catalogue face, against a small cache folder.
#include "core/test_env.h"
#include "documents/font_catalog.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace vone::docs {
namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh data folder, so the cache begins empty unless a test writes to it.
class FontCatalog : public test::TempHome {
protected:
    fs::path fonts() const { return data_dir() / "fonts"; }

    // The content does not matter here; only the presence and size of each file do.
    static std::string font_bytes(std::size_t size) { return std::string(size, '\x01'); }

    // Keys the flag by family name. The map sorts by name, so this helper cannot check catalogue
    // order.
    static std::map<std::string, bool> cached_flags()
    {
        std::map<std::string, bool> flags;
        for (auto const& entry : list_font_catalog())
            flags[entry.name] = entry.cached;
        return flags;
    }
};

// The catalogue has 33 fixed entries in a set order. Its JSON keys come in the order name,
// category, hint, cached.
TEST_F(FontCatalog, EmptyCache)
{
    auto const entries = list_font_catalog();
    ASSERT_EQ(entries.size(), 33u);
    for (auto const& entry : entries)
        EXPECT_FALSE(entry.cached) << entry.name;
    EXPECT_EQ(core::OrderedJson(entries.front()).dump(),
        R"({"name":"Inter","category":"Moderne","hint":"Très lisible pour tous documents","cached":false})");
    EXPECT_EQ(entries[2].hint, "Équivalent libre exact d’Arial");
    EXPECT_EQ(entries[22].name, "Playfair Display");
    EXPECT_EQ(entries[22].category, "Titres chic");
    EXPECT_EQ(entries.back().name, "Cousine");
    EXPECT_EQ(entries.back().hint, "Équivalent libre de Courier New");

    EXPECT_TRUE(load_cached_fonts().empty());
}

// The flag only asks whether slug_400.ttf exists: its size does not matter, a folder counts, a
// link is followed, and a dangling link does not count.
TEST_F(FontCatalog, CachedFlagLooksOnlyAtTheRegularFile)
{
    write_file(fonts() / "inter_700.ttf", font_bytes(10'000));       // bold only: not cached
    write_file(fonts() / "plus_jakarta_sans_400.ttf", font_bytes(1)); // any size counts
    write_file(fonts() / "pt_serif_400.ttf", font_bytes(256));
    write_file(fonts() / "open_sans_400i.ttf", font_bytes(1000));    // italic only: not cached
    fs::create_directories(fonts() / "roboto_400.ttf");               // even a folder counts
    write_file(fonts() / "elsewhere.ttf", font_bytes(1000));
    fs::create_symlink(fonts() / "elsewhere.ttf", fonts() / "lato_400.ttf");
    fs::create_symlink(fonts() / "missing.ttf", fonts() / "nunito_400.ttf");
    write_file(fonts() / "Lora_400.ttf", font_bytes(1000));           // not the slug: names are exact

    auto const flags = cached_flags();
    std::map<std::string, bool> const expected {
        { "Inter", false }, { "Plus Jakarta Sans", true }, { "PT Serif", true }, { "Open Sans", false },
        { "Roboto", true }, { "Lato", true }, { "Nunito", false }, { "Lora", false },
    };
    for (auto const& [name, cached] : expected)
        EXPECT_EQ(flags.at(name), cached) << name;
    // The four cached families are Plus Jakarta Sans, PT Serif, Roboto and Lato.
    EXPECT_EQ(std::count_if(flags.begin(), flags.end(), [](auto const& f) { return f.second; }), 4);
}

// Faces come in catalogue order, and within a family as 400, then 700, then 400 italic. Files
// under 257 bytes are skipped, and families outside the catalogue are never loaded.
TEST_F(FontCatalog, LoadsCatalogueFacesInCatalogueOrder)
{
    write_file(fonts() / "cousine_400.ttf", font_bytes(300));
    write_file(fonts() / "inter_700.ttf", font_bytes(10'000));
    write_file(fonts() / "lora_400i.ttf", font_bytes(300));
    write_file(fonts() / "lora_400.ttf", font_bytes(300));
    write_file(fonts() / "pt_serif_400.ttf", font_bytes(256)); // cached, yet too small to load
    // Fetched for a document, outside the catalogue: never part of this list.
    write_file(fonts() / "comic_neue_400.ttf", font_bytes(300));
    write_file(fonts() / "arial_400.ttf", font_bytes(300));

    std::vector<std::string> got;
    for (auto const& face : load_cached_fonts()) {
        // Loading from the catalogue passes the catalogue name as both the family and the
        // requested family.
        EXPECT_EQ(face.family, face.requested_family);
        got.push_back(face.family + " " + face.weight + " " + face.style);
    }
    std::vector<std::string> const expected { "Inter 700 normal", "Lora 400 normal", "Lora 400 italic", "Cousine 400 normal" };
    EXPECT_EQ(got, expected);
}

// Each call recreates the removed folder, so a removed cache reads as nothing cached rather than
// as an error.
TEST_F(FontCatalog, RemovedFolderReappears)
{
    write_file(fonts() / "lora_400.ttf", font_bytes(300));
    EXPECT_TRUE(cached_flags().at("Lora"));
    fs::remove_all(fonts());
    EXPECT_FALSE(cached_flags().at("Lora"));
    EXPECT_TRUE(fs::is_directory(fonts()));
    fs::remove_all(fonts());
    EXPECT_TRUE(load_cached_fonts().empty());
    EXPECT_TRUE(fs::is_directory(fonts()));
}

} // namespace
} // namespace vone::docs
