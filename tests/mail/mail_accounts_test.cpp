/*
 * Saving, replacing, deleting and reading mail accounts are exercised against an accounts.json
 * file in the data directory of a temporary home, along with the provider presets and the command
 * runner. mail_save_account takes an input and a time, makes an id when none is given and writes
 * the password only in encrypted form to password_enc. Save replies and listings blank
 * password_enc, and only mail_load_account hands back the decrypted password. When the file cannot
 * be read as a list of accounts, listing reads empty and every write refuses, leaving the file's
 * bytes untouched.
 */
#include "mail/mail_accounts.h"

#include "core/command_runner.h"
#include "core/store.h"
#include "core/stored_secret.h"
#include "core/test_env.h"

#include <set>
#include <thread>

namespace vone::mail {
namespace {

using core::Json;
using namespace std::chrono_literals;

// Ids come from the save time in milliseconds: T1 yields acc_1765706400123, and T2, 5000 ms later,
// yields acc_1765706405123.
core::SystemTime const T1 { std::chrono::milliseconds(1765706400123) };
core::SystemTime const T2 = T1 + 5s;

// An empty id asks the save to make one, and an empty password leaves password_enc empty.
MailAccountInput input(std::string id, std::string password)
{
    MailAccountInput in;
    in.id = std::move(id);
    in.name = "Ann";
    in.email = "ann@example.org";
    in.provider = "gmail";
    in.imap_host = "imap.example.org";
    in.imap_port = 993;
    in.imap_secure = true;
    in.smtp_host = "smtp.example.org";
    in.smtp_port = 465;
    in.smtp_secure = true;
    in.password = std::move(password);
    return in;
}

class MailAccounts : public test::TempHome {
protected:
    // Reads the raw file rather than the accounts API, so tests see exactly what was stored,
    // encrypted password included.
    Json document() const { return Json::parse(read_file(data_dir() / "accounts.json")); }
};

TEST_F(MailAccounts, NewAccountsAreAppendedAndThePasswordIsStoredEncryptedOnly)
{
    auto const first = mail_save_account(input("", "s3cret"), T1);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(first->id, "acc_1765706400123");
    // The reply blanks password_enc even though the file holds the encrypted value.
    EXPECT_EQ(first->password_enc, "");
    EXPECT_EQ(first->created_at, "2025-12-14T10:00:00.123+00:00");
    auto const second = mail_save_account(input("", ""), T2);
    ASSERT_TRUE(second) << second.error().text;

    auto const stored = document();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["id"], "acc_1765706400123");
    EXPECT_EQ(stored[1]["id"], "acc_1765706405123");
    std::string const enc = stored[0]["password_enc"];
    // rfind starting at position 0 only matches at the front, so this checks that the stored value
    // begins with "aes256:".
    EXPECT_EQ(enc.rfind("aes256:", 0), 0u);
    EXPECT_EQ(core::decrypt_stored_secret(enc), "s3cret");
    EXPECT_EQ(read_file(data_dir() / "accounts.json").find("s3cret"), std::string::npos);
    EXPECT_EQ(stored[1]["password_enc"], "");

    // Listings blank password_enc as well; only loading a single account decrypts the password.
    for (auto const& account : mail_get_accounts())
        EXPECT_EQ(account.password_enc, "");
    auto const loaded = mail_load_account("acc_1765706400123");
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded->password, "s3cret");
}

// An existing id is replaced where it stands in the list, and an empty password keeps the one
// already stored.
TEST_F(MailAccounts, ReplacingKeepsPasswordCreationTimeAndPlace)
{
    ASSERT_TRUE(mail_save_account(input("a", "old"), T1));
    ASSERT_TRUE(mail_save_account(input("b", ""), T1));
    auto changed = input("a", "");
    // A name of only spaces is replaced by the email as received, ideographic space and all, while
    // the stored email is trimmed; an empty provider becomes "custom", and an authType other than
    // exactly "oauth2" becomes "password". Hosts are trimmed, the signature is not.
    changed.name = " \u00a0 ";
    changed.email = "\u3000 new@example.org ";
    changed.provider = "";
    changed.auth_type = "OAuth2";
    changed.imap_host = " imap.new ";
    changed.signature = " sig ";
    auto const saved = mail_save_account(changed, T2);
    ASSERT_TRUE(saved) << saved.error().text;

    auto const stored = document();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["id"], "a");
    EXPECT_EQ(stored[0]["name"], "\u3000 new@example.org ");
    EXPECT_EQ(stored[0]["email"], "new@example.org");
    EXPECT_EQ(stored[0]["provider"], "custom");
    EXPECT_EQ(stored[0]["authType"], "password");
    EXPECT_EQ(stored[0]["imapHost"], "imap.new");
    EXPECT_EQ(stored[0]["signature"], " sig ");
    // The first save's creation time and encrypted password both survive the replace.
    EXPECT_EQ(stored[0]["created_at"], "2025-12-14T10:00:00.123+00:00");
    EXPECT_EQ(core::decrypt_stored_secret(stored[0]["password_enc"].get<std::string>()), "old");

    auto oauth = input("c", "");
    oauth.auth_type = "oauth2";
    ASSERT_TRUE(mail_save_account(oauth, T2));
    EXPECT_EQ(document()[2]["authType"], "oauth2");
}

TEST_F(MailAccounts, PasswordThatCannotBeEncryptedRejectsTheSave)
{
    // A key file of the wrong size is never replaced, so no secret can be made under it.
    write_file(data_dir() / ".local.key", "short");
    auto const saved = mail_save_account(input("a", "s3cret"), T1);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, "Chiffrement du secret impossible.");
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "accounts.json"));
}

// Deleting an unknown id succeeds and leaves both accounts; a deleted account can no longer be
// loaded.
TEST_F(MailAccounts, DeleteRewritesTheListAndBrokenDocumentsReadEmpty)
{
    ASSERT_TRUE(mail_save_account(input("a", ""), T1));
    ASSERT_TRUE(mail_save_account(input("b", ""), T1));
    ASSERT_TRUE(mail_delete_account("missing"));
    EXPECT_EQ(document().size(), 2u);
    ASSERT_TRUE(mail_delete_account("a"));
    ASSERT_EQ(document().size(), 1u);
    EXPECT_EQ(document()[0]["id"], "b");
    EXPECT_FALSE(mail_load_account("a"));

    std::string const whole = read_file(data_dir() / "accounts.json");
    // The four broken forms are an object instead of an array, a record lacking required fields,
    // text that is not JSON, and the valid document without its last three bytes.
    for (std::string const& broken : std::vector<std::string> { R"({"id":"b"})", R"([{"id":"b"}])", "not json", whole.substr(0, whole.size() - 3) }) {
        SCOPED_TRACE(broken);
        write_file(data_dir() / "accounts.json", broken);
        EXPECT_TRUE(mail_get_accounts().empty());
        auto const loaded = mail_load_account("b");
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().text, "Compte introuvable.");
        // Writing the new list over accounts that could not be read would lose them all.
        auto const saved = mail_save_account(input("", ""), T1);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text, "Le fichier des comptes est illisible ; il n’a pas été modifié.");
        auto const deleted = mail_delete_account("b");
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error().text, saved.error().text);
        EXPECT_EQ(read_file(data_dir() / "accounts.json"), broken);
    }
}

// Forty saves with empty ids run at the same instant from four threads; every one must land in the
// file with a distinct id, so no save may overwrite another's.
TEST_F(MailAccounts, ConcurrentSavesLoseNothingAndIdsStayUnique)
{
    constexpr int THREADS = 4;
    constexpr int SAVES = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < SAVES; ++i)
                EXPECT_TRUE(mail_save_account(input("", ""), T1));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> ids;
    for (auto const& account : mail_get_accounts())
        ids.insert(account.id);
    EXPECT_EQ(ids.size(), std::size_t { THREADS * SAVES });
    // Since every save used T1, at least one id has moved one millisecond past the save time.
    EXPECT_TRUE(ids.contains("acc_1765706400124"));
}

TEST(MailProviderPresets, KeysAndSpecialServers)
{
    auto const presets = mail_provider_presets();
    std::set<std::string> keys;
    for (auto const& [key, preset] : presets)
        keys.insert(key);
    EXPECT_EQ(keys,
        (std::set<std::string> { "gmail", "orange", "free", "sfr", "laposte", "hotmail", "icloud", "yahoo", "ovh",
            "infomaniak", "proton", "custom" }));
    core::OrderedJson const proton = presets.at("proton");
    EXPECT_EQ(proton.dump(),
        R"({"label":"Proton Mail Bridge","imapHost":"127.0.0.1","imapPort":1143,"imapSecure":false,)"
        R"("smtpHost":"127.0.0.1","smtpPort":1025,"smtpSecure":false,)"
        R"("hint":"Utilisez le mot de passe local affiché dans Proton Mail Bridge."})");
    // These two providers send on 587 without implicit TLS, unlike the 465 default that custom
    // keeps.
    for (auto const* key : { "hotmail", "icloud" }) {
        EXPECT_EQ(presets.at(key).smtp_port, 587) << key;
        EXPECT_FALSE(presets.at(key).smtp_secure) << key;
    }
    auto const& custom = presets.at("custom");
    EXPECT_EQ(custom.imap_host, "");
    EXPECT_EQ(custom.smtp_host, "");
    EXPECT_EQ(custom.imap_port, 993);
    EXPECT_EQ(custom.smtp_port, 465);
    EXPECT_TRUE(custom.imap_secure && custom.smtp_secure);
    EXPECT_EQ(presets.at("gmail").hint,
        "Pour Gmail, créez un « Mot de passe d’application » à 16 lettres sur myaccount.google.com → Sécurité "
        "(la validation en 2 étapes doit être activée).");
}

class MailCommands : public test::TempHome { };

// The runner takes a command name and its JSON arguments and prints one reply line holding ok with
// value, or an error.
TEST_F(MailCommands, SaveThroughTheRunnerNeverRepliesThePassword)
{
    auto const saved = test::run_runner({ "mail_save_account",
        R"({"acc":{"id":"x","email":" a@b.c ","imapHost":"h","imapPort":993,"imapSecure":true,"smtpHost":"s",)"
        R"("smtpPort":465,"smtpSecure":true,"password":"s3cret"}})" });
    EXPECT_EQ(saved.exit_status, 0) << saved.output;
    EXPECT_EQ(saved.line.find("s3cret"), std::string::npos);
    auto const reply = Json::parse(saved.line);
    EXPECT_EQ(reply["ok"], true) << saved.line;
    // With no name given, the name is the email exactly as sent, untrimmed.
    EXPECT_EQ(reply["value"]["name"], " a@b.c ");
    EXPECT_EQ(reply["value"]["password_enc"], "");

    auto const listed = test::run_runner({ "mail_get_accounts", "{}" });
    auto const list = Json::parse(listed.line);
    ASSERT_EQ(list["value"].size(), 1u) << listed.line;
    EXPECT_EQ(list["value"][0]["password_enc"], "");

    // A truncated or mistyped accounts document survives a save and a delete byte for byte.
    std::string const whole = read_file(data_dir() / "accounts.json");
    auto mistyped = Json::parse(whole);
    // A port stored as text makes the whole document unreadable as accounts, just as truncating it
    // does.
    mistyped[0]["imapPort"] = "993";
    for (std::string const& broken : { whole.substr(0, whole.size() / 2), mistyped.dump() }) {
        SCOPED_TRACE(broken);
        write_file(data_dir() / "accounts.json", broken);
        for (auto const* args : { R"(["mail_save_account", {"acc":{"email":"n@b.c","imapHost":"h","imapPort":993,)"
                                  R"("imapSecure":true,"smtpHost":"s","smtpPort":465,"smtpSecure":true}}])",
                 R"(["mail_delete_account", {"id":"x"}])" }) {
            auto const call = Json::parse(args);
            auto const outcome = test::run_runner({ call[0].get<std::string>(), call[1].dump() });
            EXPECT_EQ(Json::parse(outcome.line)["error"],
                "Le fichier des comptes est illisible ; il n’a pas été modifié.") << outcome.line;
            EXPECT_EQ(read_file(data_dir() / "accounts.json"), broken);
        }
    }

    // Argument decoding stops at the first missing field in declared order, here imapHost, before
    // any file is touched.
    auto const rejected = test::run_runner({ "mail_save_account", R"({"acc":{"email":"a@b.c"}})" });
    auto const rejection = Json::parse(rejected.line);
    EXPECT_EQ(rejection["ok"], false);
    EXPECT_EQ(rejection["error"], "invalid args `acc` for command `mail_save_account`: missing field `imapHost`");
}

} // namespace
} // namespace vone::mail
