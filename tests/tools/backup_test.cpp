/*
 * Tests exporting the store's backup documents to one pretty-printed JSON file and importing them
 * back. The save and document helpers talk to the store directly, so a test can set state before
 * export and check it after import. Export writes every backup key, empty when the document is
 * absent, along with the app name, version and export time. Import replaces only the keys the file
 * holds and leaves other store documents alone. A refused file changes nothing and returns an
 * error whose text is checked exactly.
 */
#include "core/store.h"
#include "core/test_env.h"
#include "tools/backup.h"

#include <gtest/gtest.h>

namespace vone::tools {
namespace {

using core::Json;

class Backup : public test::TempHome {
protected:
    std::string backup_path() const { return (root() / "sauvegarde.json").string(); }

    // Gives the text "missing" when there is no document, so an absent document can be told apart
    // from an empty one.
    static Json document(std::string_view key) { return core::load_store_json(key, Json("missing")); }

    // ASSERT inside this void helper returns only from the helper; the calling test goes on,
    // marked as failed.
    static void save(std::string_view key, Json const& value) { ASSERT_TRUE(core::save_store_json(key, value)); }

    // 2026-12-14T09:59:05.012 UTC.
    static core::SystemTime sample_time()
    {
        // Milliseconds since the Unix epoch; the fractional part shows up as three digits in
        // exportedAt.
        return core::SystemTime(std::chrono::milliseconds(1797242345012));
    }
};

TEST_F(Backup, ExportWithoutDocumentsWritesEmptyValues)
{
    // Keys come out sorted and indented by two spaces. A missing document is written as an empty
    // object or an empty array depending on the key. The time is written with a +00:00 offset.
    ASSERT_TRUE(export_backup(backup_path(), sample_time()));
    EXPECT_EQ(read_file(backup_path()), R"({
  "app": "Velmarix Suite",
  "calendar": [],
  "clipboard": [],
  "contacts": [],
  "exportedAt": "2026-12-14T09:59:05.012+00:00",
  "mail_prefs": {},
  "notes": [],
  "settings": {},
  "tasks": [],
  "version": "1.0.29"
})");
}

TEST_F(Backup, ImportRestoresWhatExportSaw)
{
    Json const at_export = {
        { "calendar", Json::array({ { { "id", "ev1" }, { "title", "Réunion" } } }) },
        { "contacts", Json::array({ { { "name", "Zoé" }, { "phone", "+33 6" } } }) },
        { "notes", Json::array({ "première note", "second" }) },
        { "settings", { { "theme", "dark" }, { "lang", "fr" } } },
        { "mail_prefs", "a text is kept as it is" },
        { "clipboard", Json::array({ 1, 2.5, nullptr }) },
    };
    // Values of every JSON kind are saved under their keys, including a plain text where an object
    // would be usual.
    for (auto const& [key, value] : at_export.items())
        save(key, value);
    // "tasks" is missing at export time.
    ASSERT_TRUE(export_backup(backup_path(), sample_time()));

    // Everything is overwritten after export, and a document outside the backup is added. Import
    // must then restore the backup keys and leave the added document alone.
    for (auto const key : BACKUP_STORE_KEYS)
        save(key, Json { { "changed", "after export" } });
    save("vault", Json::array({ "not part of a backup" }));

    ASSERT_TRUE(import_backup(backup_path()));
    for (auto const& [key, value] : at_export.items()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(document(key), value);
    }
    // tasks was exported as an empty array, so import stores that rather than keeping the
    // "changed" value.
    EXPECT_EQ(document("tasks"), Json::array());
    EXPECT_EQ(document("vault"), Json::array({ "not part of a backup" }));
}

TEST_F(Backup, PartialBackupReplacesOnlyItsDocuments)
{
    for (auto const key : BACKUP_STORE_KEYS)
        save(key, Json::array({ std::string(key) }));
    // An earlier version's name, another version and no time stamp are all accepted.
    write_file(backup_path(), R"({"app": "Velmarix One", "version": "0.9", "notes": ["restaurée"], "calendar": null, "extra": 1})");

    // "calendar": null is stored as null, not skipped.
    ASSERT_TRUE(import_backup(backup_path()));
    EXPECT_EQ(document("notes"), Json::array({ "restaurée" }));
    EXPECT_EQ(document("calendar"), Json(nullptr));
    // Keys absent from the file keep the value they had before the import.
    for (auto const key : { "contacts", "tasks", "settings", "mail_prefs", "clipboard" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(document(key), Json::array({ key }));
    }
}

TEST_F(Backup, RefusedFilesChangeNothing)
{
    save("notes", Json::array({ "avant" }));
    // Two hundred opening brackets and then two hundred closing ones: valid JSON nested 200 deep.
    std::string deep(200, '[');
    deep += std::string(200, ']');

    struct Case {
        std::string_view label;
        std::string contents;
        std::string_view text;
    };
    // Files of the wrong shape share one text. Syntax and encoding errors give the parser's own
    // message, with its line and column.
    Case const cases[] = {
        { "app in another case", R"({"app": "velmarix suite", "notes": []})", "Fichier de sauvegarde Velmarix non reconnu." },
        { "no app", R"({"notes": []})", "Fichier de sauvegarde Velmarix non reconnu." },
        { "app not a text", R"({"app": 5, "notes": []})", "Fichier de sauvegarde Velmarix non reconnu." },
        { "another product", R"({"app": "Velmarix", "notes": []})", "Fichier de sauvegarde Velmarix non reconnu." },
        { "an array", R"([{"app": "Velmarix Suite"}])", "Fichier de sauvegarde Velmarix non reconnu." },
        { "nested deeper than the store reads back", R"({"app": "Velmarix Suite", "notes": )" + deep + "}",
            "Fichier de sauvegarde Velmarix non reconnu." },
        { "not JSON", "{\n  \"app\": \"Velmarix Suite\",\n  \"notes\": [}\n",
            "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal at line 3 column 13" },
        { "empty", "", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0" },
        { "Latin-1 bytes", "{\"app\": \"Velmarix Suite\", \"notes\": [\"caf\xE9\"]}", "stream did not contain valid UTF-8" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(backup_path(), c.contents);
        auto const refused = import_backup(backup_path());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, c.text);
        // After each refusal, notes still holds the value saved before the loop.
        EXPECT_EQ(document("notes"), Json::array({ "avant" }));
    }

    // A missing file gives the system's error text with its errno number.
    auto const missing = import_backup((root() / "absent.json").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST_F(Backup, ExportIntoMissingFolderGivesSystemText)
{
    // The folder is not created; the export fails with the system's text.
    auto const failed = export_backup((root() / "absent" / "sauvegarde.json").string(), sample_time());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "No such file or directory (os error 2)");
}

} // namespace
} // namespace vone::tools
