/*
 * Tests the JSON document store in the application data folder. load_store_json returns a fallback
 * for any missing or unreadable document. save_store_json writes keys sorted with a two-space
 * indent and reports failures as errors whose text is shown to the user. read_store_document tells
 * a missing document apart from a broken one. Resolving the folder creates it with mode 0700,
 * moves an older folder into place and makes existing documents 0600, while
 * prepare_application_data clears stale temporaries of interrupted writes.
 */
#include "core/startup.h"
#include "core/store.h"
#include "test_env.h"

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vone::core;

class Store : public vone::test::TempHome { };

TEST_F(Store, FirstResolutionCreatesAPrivateFolderWithItsSubfolders)
{
    // The first call resolves the folder, so the folder and its three subfolders exist afterwards
    // even though no document was written.
    EXPECT_EQ(load_store_json("settings", Json { { "x", 1 } }), (Json { { "x", 1 } }));
    for (auto const* sub : { "mail-cache", "documents", "fonts" })
        EXPECT_TRUE(std::filesystem::is_directory(data_dir() / sub)) << sub;
    struct stat st { };
    ASSERT_EQ(::stat(data_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Store, RelativeXdgConfigHomeIsIgnored)
{
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative XDG_CONFIG_HOME is not used, and the folder falls back to .config under HOME.
    EXPECT_EQ(app_data_dir(), (root() / ".config" / "Velmarix Suite").string());
}

TEST_F(Store, LegacyFolderIsMovedIntoPlace)
{
    // The older folder is moved rather than copied: its document reads back from the new place and
    // the old path is gone.
    write_file(root() / "config" / "Velmarix One" / "notes.json", "[1]");
    EXPECT_EQ(load_store_json("notes", Json::array()), Json::parse("[1]"));
    EXPECT_FALSE(std::filesystem::exists(root() / "config" / "Velmarix One"));
}

TEST_F(Store, WrittenFormSortsKeysAtEveryDepthAndIndentsByTwo)
{
    // ordered_json keeps the insertion order b, a, e. The sorted file therefore shows the store
    // sorts keys itself, inside nested objects too, and writes é as raw UTF-8 rather than as an
    // escape.
    nlohmann::ordered_json built;
    built["b"] = "é\"";
    built["a"] = nlohmann::ordered_json { { "d", 1 }, { "c", nlohmann::ordered_json::array() } };
    built["e"] = 2.5;
    ASSERT_TRUE(save_store_json("doc", Json(built)));
    EXPECT_EQ(read_file(data_dir() / "doc.json"),
        "{\n  \"a\": {\n    \"c\": [],\n    \"d\": 1\n  },\n  \"b\": \"é\\\"\",\n  \"e\": 2.5\n}");
    struct stat st { };
    ASSERT_EQ(::stat((data_dir() / "doc.json").c_str(), &st), 0);
    // Saved documents are readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Store, BrokenDocumentsGiveTheFallback)
{
    struct Case {
        char const* text;
        bool readable;
    };
    // 128 nested arrays is the deepest accepted, and 129 falls back.
    std::string const deep_ok = std::string(128, '[') + std::string(128, ']');
    std::string const too_deep = std::string(129, '[') + std::string(129, ']');
    // An empty file and text after the value count as unreadable, while trailing blanks and tabs
    // do not.
    Case const cases[] = {
        { "[1, 2", false },
        { "{} word", false },
        { "[1, 2]\n\n \t", true },
        { "\"caf\xC3\xA9\"", true },
        { "\"caf\xE9\"", false }, // not UTF-8
        { "", false },
        { deep_ok.c_str(), true },
        { too_deep.c_str(), false },
        { "{\"a\": 1}", true }, // an object where the caller passed an array comes back as it is
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(data_dir() / "doc.json", c.text);
        Json const value = load_store_json("doc", Json("fallback"));
        EXPECT_EQ(value == Json("fallback"), !c.readable);
    }
}

TEST_F(Store, KeysCannotLeaveTheDataFolder)
{
    // Each key here is refused both ways: a load gives the fallback, and a save gives an error
    // naming the key. The keys cover empty, path separators, dot names, a leading dot and a
    // non-ASCII letter.
    for (auto const* key : { "", "../settings", "a/b", "/etc/passwd", ".local", ".", "..", "clé" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(load_store_json(key, Json(7)), Json(7));
        auto const saved = save_store_json(key, Json(1));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text, std::string("Clé de stockage invalide : ") + key);
    }
    EXPECT_TRUE(save_store_json("photo_lightroom_catalog_v1", Json(1)));
    EXPECT_TRUE(save_store_json(std::string(100, 'k'), Json(1)));
    // Keys may be up to 100 characters long, and 101 is refused.
    EXPECT_FALSE(save_store_json(std::string(101, 'k'), Json(1)));
}

TEST_F(Store, FailedWriteKeepsTheOldDocument)
{
    ASSERT_TRUE(save_store_json("notes", Json::parse("[1]")));
    // A file-size limit makes the write fail part-way, whoever runs the test.
    struct rlimit const original = [] { struct rlimit r { }; ::getrlimit(RLIMIT_FSIZE, &r); return r; }();
    ::signal(SIGXFSZ, SIG_IGN);
    // An 8-byte file-size limit, with SIGXFSZ ignored, makes the write fail with an error instead
    // of ending the process. The hard limit is kept so the original limits can be restored right
    // after.
    struct rlimit const tiny { 8, original.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    auto const saved = save_store_json("notes", Json(std::string(100, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &original);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, "File too large (os error 27)");
    EXPECT_EQ(load_store_json("notes", Json()), Json::parse("[1]"));
    // Four entries remain: notes.json and the three subfolders made when the folder was resolved.
    // So the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 4); // no temporary file left
}

TEST_F(Store, ExistingDocumentsAreMadePrivate)
{
    // Resolving the folder tightens looser modes: 0644 on the document becomes 0600, and 0755 on
    // the folder becomes 0700.
    write_file(data_dir() / "accounts.json", "[]");
    ::chmod((data_dir() / "accounts.json").c_str(), 0644);
    ::chmod(data_dir().c_str(), 0755);
    (void)app_data_dir();
    struct stat st { };
    ASSERT_EQ(::stat((data_dir() / "accounts.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Store, StartUpRemovesOnlyStaleTemporariesOfInterruptedWrites)
{
    namespace fs = std::filesystem;
    auto const folder = fs::path(app_data_dir());
    // Five minutes old is treated as stale here. The entries not marked old keep their fresh write
    // time.
    auto const stale = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    struct Entry {
        std::string name;
        bool old;
        bool removed;
    };
    // Only old regular files named dot, document name, dot, twelve lower-case hexadecimal digits,
    // ".tmp" are removed.
    Entry const entries[] = {
        { ".vault.json.0123456789ab.tmp", true, true },
        { ".accounts.json.abcdefabcdef.tmp", true, true },
        { ".settings.json.0123456789ab.tmp", false, false }, // a write may still be running
        { ".vault.json.0123456789AB.tmp", true, false },     // not our pattern: upper-case digits
        { ".vault.json.0123456789a.tmp", true, false },      // eleven digits
        { "vault.json.0123456789ab.tmp", true, false },      // no leading dot
        { ".0123456789ab.tmp", true, false },                // no name
        { "notes.json", true, false },
    };
    for (auto const& entry : entries) {
        write_file(folder / entry.name, "x");
        if (entry.old)
            fs::last_write_time(folder / entry.name, stale);
    }
    // A link of that form is not a file of ours: it stays, and so does what it points at.
    write_file(root() / "elsewhere", "keep");
    fs::create_symlink(root() / "elsewhere", folder / ".link.json.0123456789ab.tmp");

    prepare_application_data();

    for (auto const& entry : entries)
        EXPECT_EQ(fs::exists(folder / entry.name), !entry.removed) << entry.name;
    EXPECT_TRUE(fs::is_symlink(folder / ".link.json.0123456789ab.tmp"));
    EXPECT_EQ(read_file(root() / "elsewhere"), "keep");
}

TEST_F(Store, DocumentsBeingChangedAreReadStrictly)
{
    // Missing: the given value; present and readable: its value; present but unreadable: an error,
    // so that the caller refuses to write over it.
    EXPECT_EQ(*read_store_document("notes", Json::array()), Json::array());
    ASSERT_TRUE(save_store_json("notes", Json { { "a", 1 } }));
    EXPECT_EQ(*read_store_document("notes", Json::array()), (Json { { "a", 1 } }));
    // Truncated JSON, a byte that is not UTF-8 and 200 levels of nesting each give an error here,
    // where load_store_json would give the fallback.
    for (std::string const& broken : { std::string("{\"a\":"), std::string("\xff"), std::string(200, '[') + std::string(200, ']') }) {
        write_file(data_dir() / "notes.json", broken);
        EXPECT_FALSE(read_store_document("notes", Json::array()));
    }
    // An invalid key is an error here too.
    EXPECT_FALSE(read_store_document("../escape", Json::array()));
    // Saving checks the nesting depth before writing, so a value that loading would refuse is
    // never written.
    auto const refused = save_store_json("notes", Json::parse(std::string(200, '[') + std::string(200, ']')));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Valeur trop imbriquée pour le stockage : plus de 128 niveaux.");
}
