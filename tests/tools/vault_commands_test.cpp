// The vault and file commands called through the command runner, as a page calls them: argument
// decoding, replies and the asynchronous paths.
#include "core/command_runner.h"
#include "core/test_env.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

namespace vone::tools {
namespace {

// Ordered, so that the tests see the keys in the order the reply wrote them.
using json = nlohmann::ordered_json;

// Fixture over test::TempHome, so the vault and PIN files of each test land in a home folder of
// their own. invoke serializes the arguments to JSON text and hands the command name and that text
// to the runner, as a page does.
class VaultCommands : public test::TempHome {
protected:
    static json invoke(std::string const& name, json const& args)
    {
        // Parsing with exceptions off turns output that is not JSON into a discarded value, so the
        // comparisons that follow fail instead of the test aborting on a throw.
        return json::parse(test::run_runner({ name, args.dump() }).output, nullptr, false);
    }
};

TEST_F(VaultCommands, EntriesAndPin)
{
    // The entry carries no id, so vault_save must make one; the reply's id is checked for its
    // "vlt_" prefix below.
    json const entry = { { "title", "Banque" }, { "category", "finance" }, { "username", "léa" }, { "url", "" },
        { "password", "s3cret" }, { "notes", "" } };
    // vault_save replies with the whole list after the save, and a new entry goes to the front, so
    // element 0 is the entry just saved.
    auto const saved = invoke("vault_save", { { "entry", entry } });
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    auto const& reply = saved["value"][0];
    std::vector<std::string> keys;
    for (auto const& [key, value] : reply.items())
        keys.push_back(key);
    // Keys in the record's order, not sorted.
    EXPECT_EQ(keys, (std::vector<std::string> { "id", "title", "category", "username", "url", "password", "notes", "updated_at" }));
    EXPECT_TRUE(reply["id"].get<std::string>().starts_with("vlt_"));
    // vault_list returns the same list the save replied with. Deleting the only entry leaves an
    // empty array, which is also the delete's reply.
    EXPECT_EQ(invoke("vault_list", json::object())["value"], saved["value"]);
    EXPECT_EQ(invoke("vault_delete", { { "id", reply["id"] } })["value"], json::array());

    json without_title = entry;
    without_title.erase("title");
    // An argument that fails to decode is reported with the argument's name and the command's
    // name, followed by the decoder's own message.
    EXPECT_EQ(invoke("vault_save", { { "entry", without_title } })["error"],
        "invalid args `entry` for command `vault_save`: missing field `title`");

    EXPECT_EQ(invoke("vault_has_pin", json::object())["value"], false);
    // "12" has two characters, below the minimum of four.
    EXPECT_EQ(invoke("vault_set_pin", { { "pin", "12" } })["error"],
        "Le code PIN / mot de passe maître doit contenir au moins 4 caractères.");
    EXPECT_EQ(invoke("vault_set_pin", { { "pin", "1234" } })["value"], true);
    // White space around the PIN is trimmed before comparing, so " 1234 " matches the stored
    // "1234".
    EXPECT_EQ(invoke("vault_verify_pin", { { "pin", " 1234 " } })["value"], true);
    EXPECT_EQ(invoke("vault_verify_pin", { { "pin", "0000" } })["value"], false);

    // With a reason given, the command reaches the system authentication and fails with the code
    // HELLO_NOT_CONFIGURED in this environment. Without a reason, it fails earlier in argument
    // decoding, and that message differs in form from the missing-field message for vault_save.
    EXPECT_EQ(invoke("vault_authenticate", { { "reason", "Déverrouiller" } })["error"], "HELLO_NOT_CONFIGURED");
    EXPECT_EQ(invoke("vault_authenticate", json::object())["error"],
        "invalid args `reason` for command `vault_authenticate`: command vault_authenticate missing required key reason");
}

TEST_F(VaultCommands, UnreadableVaultSurvivesSaveAndDelete)
{
    // stored is a well-formed vault document. Its first 40 characters cut it inside the object,
    // and mistyped holds a number as the title. Each form must read as an empty list, and each
    // change must be refused with the file left byte for byte.
    std::string const stored = R"([{"category":"c","id":"a","notes_enc":"","password_enc":"","title":"t",)"
                               R"("updated_at":"","url":"","username":"u"}])";
    std::string const mistyped = R"([{"category":"c","id":"a","notes_enc":"","password_enc":"","title":5,)"
                                 R"("updated_at":"","url":"","username":"u"}])";
    json const entry = { { "title", "Banque" }, { "category", "" }, { "username", "" }, { "url", "" },
        { "password", "p" }, { "notes", "" } };
    for (auto const& document : { stored.substr(0, 40), mistyped }) {
        SCOPED_TRACE(document);
        write_file(data_dir() / "vault.json", document);
        // An unreadable vault lists as empty rather than failing.
        EXPECT_EQ(invoke("vault_list", json::object())["value"], json::array());
        for (auto const& [name, args] : { std::pair { "vault_save", json { { "entry", entry } } },
                 std::pair { "vault_delete", json { { "id", "a" } } } }) {
            EXPECT_EQ(invoke(name, args)["error"], "Le coffre-fort est illisible ; il n’a pas été modifié.") << name;
            EXPECT_EQ(read_file(data_dir() / "vault.json"), document) << name;
        }
    }
}

TEST_F(VaultCommands, FileCommands)
{
    std::string const plain = (root() / "note.txt").string();
    std::string const sealed = (root() / "note.voneenc").string();
    write_file(plain, "abc");
    // Sealing the 3 bytes "abc" yields a 52-byte file, 49 bytes more than the content. A wrong
    // password gets one message that covers both a bad password and a changed file. The right
    // password writes the content back and replies with its 3 bytes.
    EXPECT_EQ(invoke("fs_encrypt_file", { { "inputPath", plain }, { "outputPath", sealed }, { "password", "abcd" } })["value"], 52);
    EXPECT_EQ(invoke("fs_decrypt_file", { { "inputPath", sealed }, { "outputPath", plain }, { "password", "dcba" } })["error"],
        "Mot de passe incorrect ou fichier modifié.");
    EXPECT_EQ(invoke("fs_decrypt_file", { { "inputPath", sealed }, { "outputPath", plain }, { "password", "abcd" } })["value"], 3);

    // The reply carries the file's base name and a map of digests. The SHA-256 is compared with a
    // fixed value for the content that decryption restored.
    auto const hashes = invoke("fs_hash_file", { { "filePath", plain } })["value"];
    EXPECT_EQ(hashes["name"], "note.txt");
    EXPECT_EQ(hashes["hashes"]["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Shredding replies true and removes the file. A second shred of the same path fails with a
    // not-found message.
    EXPECT_EQ(invoke("fs_shred_file", { { "filePath", plain } })["value"], true);
    EXPECT_FALSE(std::filesystem::exists(plain));
    EXPECT_EQ(invoke("fs_shred_file", { { "filePath", plain } })["error"], "Fichier introuvable.");
}

} // namespace
} // namespace vone::tools
