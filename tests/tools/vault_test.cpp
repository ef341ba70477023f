// The PIN vault: entry order and in-place updates, the stored form, the entry decoder and the PIN rules.
#include "core/base64.h"
#include "core/store.h"
#include "core/stored_secret.h"
#include "core/test_env.h"
#include "tools/vault.h"

#include <chrono>
#include <set>
#include <thread>

namespace vone::tools {
namespace {

using core::Json;
using namespace std::chrono_literals;

// Fixture over test::TempHome, giving each test an empty data folder. entry fills category, user
// name and URL with fixed values and derives the notes from the title, so a test can tell that the
// notes followed an update. updated_at is set to "ignored", because the save writes its own
// timestamp.
class VaultTest : public test::TempHome {
protected:
    static VaultEntryDto entry(std::string id, std::string title, std::string password)
    {
        std::string notes = "notes de " + title;
        return VaultEntryDto { std::move(id), std::move(title), "web", "léa", "https://example.org", std::move(password),
            std::move(notes), "ignored" };
    }

    // Projects the entries to their titles, so list order can be compared in one assertion.
    static std::vector<std::string> titles(std::vector<VaultEntryDto> const& entries)
    {
        std::vector<std::string> out;
        for (auto const& e : entries)
            out.push_back(e.title);
        return out;
    }
};

TEST_F(VaultTest, SaveListDeleteKeepTheirOrder)
{
    // Times in milliseconds since the epoch. A generated id is "vlt_" followed by that count, so
    // t1 gives "vlt_1700000000123". The timestamp is written in UTC with milliseconds, and its
    // ".123" comes from the last three digits.
    core::SystemTime const t1 { 1'700'000'000'123ms };
    core::SystemTime const t2 { 1'700'000'000'456ms };

    // An empty id asks the save to generate one from the time passed in.
    auto const first = save_vault_entry(entry("", "Banque", "s3cret"), t1);
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->front().id, "vlt_1700000000123");
    EXPECT_EQ(first->front().updated_at, "2023-11-14T22:13:20.123+00:00");
    // The list returned by a save holds the secrets decrypted.
    EXPECT_EQ(first->front().password, "s3cret");

    ASSERT_TRUE(save_vault_entry(entry("", "Courriel", "x"), t2));
    // With an id of "perso" already given, nothing is generated. Each new entry goes to the front,
    // so the order is newest first: Forum, Courriel, Banque.
    ASSERT_TRUE(save_vault_entry(entry("perso", "Forum", "y"), t2)); // an unknown id goes to the front as given
    EXPECT_EQ(titles(decrypt_vault_entries(read_vault())), (std::vector<std::string> { "Forum", "Courriel", "Banque" }));

    // Saved again under its id: replaced in place, and an empty password replaces the former one.
    auto const updated = save_vault_entry(entry("vlt_1700000000123", "Banque 2", ""), t2);
    ASSERT_TRUE(updated);
    // The replaced entry keeps its position at the back.
    EXPECT_EQ(titles(*updated), (std::vector<std::string> { "Forum", "Courriel", "Banque 2" }));
    EXPECT_EQ(updated->back().password, "");
    // The notes are rewritten along with the title, since entry derives them from it.
    EXPECT_EQ(updated->back().notes, "notes de Banque 2");

    // Deleting an id that is not present succeeds and returns the list unchanged, still 3 entries.
    auto const unchanged = delete_vault_entry("inconnu");
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->size(), 3u);
    auto const after = delete_vault_entry("perso");
    ASSERT_TRUE(after);
    // Removing "perso" leaves the other two in their order.
    EXPECT_EQ(titles(*after), (std::vector<std::string> { "Courriel", "Banque 2" }));

    // On disk the secrets are stored encrypted, an empty one as the empty text; keys stand sorted.
    std::string const document = read_file(data_dir() / "vault.json");
    EXPECT_EQ(document.find("s3cret"), std::string::npos);
    EXPECT_EQ(document.find("notes de"), std::string::npos);
    auto const stored = Json::parse(document);
    // After the delete, index 1 is "Banque 2", whose password was saved empty. It is stored as ""
    // and not encrypted, while its non-empty notes carry the "aes256:" prefix.
    EXPECT_EQ(stored[1]["password_enc"], "");
    EXPECT_TRUE(stored[1]["notes_enc"].get<std::string>().starts_with("aes256:"));
    // Keys are written sorted, so "category" comes before "id" and the *_enc keys.
    EXPECT_EQ(stored[0].begin().key(), "category");
}

TEST_F(VaultTest, UnreadableDocumentsAndSecrets)
{
    // A readable record with an extra key. Its password_enc has the stored-secret prefix but does
    // not decrypt.
    Json const good = { { "id", "a" }, { "title", "t" }, { "category", "c" }, { "username", "u" }, { "url", "w" },
        { "password_enc", "aes256:AAAA" }, { "notes_enc", "" }, { "updated_at", "" }, { "extra", 1 } };
    ASSERT_TRUE(core::save_store_json("vault", Json::array({ good })));
    auto const entries = decrypt_vault_entries(read_vault());
    // The decoded list has one entry.
    ASSERT_EQ(entries.size(), 1u); // unknown keys are ignored; a secret that does not decrypt reads as empty
    EXPECT_EQ(entries[0].password, "");

    // One record among good ones that lacks "url" makes the whole document unreadable, as do a
    // null title, an object in place of an array, and text cut off halfway.
    Json missing_key = good;
    missing_key.erase("url");
    Json not_text = good;
    not_text["title"] = nullptr;
    std::string const whole = core::store_text(Json::array({ good, good }));
    std::vector<std::string> const unreadable = { core::store_text(Json::array({ good, missing_key })),
        core::store_text(Json::array({ not_text })), core::store_text(Json::object()),
        whole.substr(0, whole.size() / 2) };
    for (auto const& document : unreadable) {
        SCOPED_TRACE(document);
        write_file(data_dir() / "vault.json", document);
        // read_vault gives an empty list for every one of these documents; the save and the delete
        // below must still refuse.
        EXPECT_TRUE(read_vault().empty());
        // A change would write the new list over entries that could not be read: it is refused and
        // the document stays byte for byte.
        for (auto const& changed : { save_vault_entry(entry("", "Nouveau", "p"), core::SystemTime {}),
                 delete_vault_entry("a") }) {
            ASSERT_FALSE(changed);
            EXPECT_EQ(changed.error().text, "Le coffre-fort est illisible ; il n’a pas été modifié.");
        }
        EXPECT_EQ(read_file(data_dir() / "vault.json"), document);
    }
}

TEST_F(VaultTest, ConcurrentSavesLoseNothingAndIdsStayUnique)
{
    // Every save uses the same instant, so each generated id would be "vlt_1700000000123" unless
    // the saves tell it apart. The checks show that the next millisecond, ...124, is also among
    // the ids.
    core::SystemTime const same_millisecond { 1'700'000'000'123ms };
    constexpr int THREADS = 4;
    constexpr int SAVES = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < SAVES; ++i)
                EXPECT_TRUE(save_vault_entry(entry("", "x", ""), same_millisecond));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> ids;
    for (auto const& e : read_vault())
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), std::size_t { THREADS * SAVES });
    EXPECT_TRUE(ids.contains("vlt_1700000000123"));
    EXPECT_TRUE(ids.contains("vlt_1700000000124"));
}

TEST(DecodeVaultEntry, FormsAndRejections)
{
    // The object form carries neither "id" nor "updated_at" and is still accepted.
    Json const full = { { "title", "t" }, { "category", "c" }, { "username", "u" }, { "url", "w" },
        { "password", "p" }, { "notes", "n" } };
    struct Case {
        Json value;
        std::string_view error; // empty when accepted
    };
    // The array form needs 7 or 8 elements: id, the six fields and an optional timestamp. Six is
    // too short and nine is too long. Each rejection message names the field or length at fault.
    Case const cases[] = {
        { full, "" },
        { Json::array({ "id", "t", "c", "u", "w", "p", "n" }), "" },
        { Json::array({ "id", "t", "c", "u", "w", "p", "n", "when" }), "" },
        { Json::array({ "id", "t", "c", "u", "w", "p" }), "invalid length 6, expected struct VaultEntryDto with 8 elements" },
        { Json::array({ "id", "t", "c", "u", "w", "p", "n", "when", "more" }), "invalid length 9, expected fewer elements in array" },
        { [&] { auto v = full; v.erase("title"); return v; }(), "missing field `title`" },
        { [&] { auto v = full; v["id"] = nullptr; return v; }(), "invalid type: null, expected a string" },
        { [&] { auto v = full; v["password"] = 5; return v; }(), "invalid type: integer `5`, expected a string" },
        { "text", "invalid type: string \"text\", expected struct VaultEntryDto" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto const decoded = decode_vault_entry(c.value);
        if (c.error.empty()) {
            EXPECT_TRUE(decoded) << decoded.error().text;
        } else {
            // If a case meant to fail decodes anyway, the empty string is compared with the
            // expected message, so the failure shows both.
            EXPECT_EQ(decoded ? std::string() : decoded.error().text, c.error);
        }
    }
}

TEST_F(VaultTest, PinRules)
{
    EXPECT_FALSE(has_vault_pin());
    // With no PIN stored, verifying gives the error "NO_PIN_SET" rather than false.
    EXPECT_EQ(verify_vault_pin("1234").error().text, "NO_PIN_SET");

    struct SetCase {
        std::string_view pin;
        bool accepted;
    };
    // The minimum of four is counted in bytes after trimming. "abc" has 3, and "éé" has four bytes
    // in UTF-8. Each accepted PIN replaces the previous one, so " 1234 " is the one stored, kept
    // trimmed as "1234".
    constexpr SetCase set_cases[] = {
        { "abc", false },
        { "  abc \t", false },                   // trimmed before counting
        { "\u3000ab\u00a0\u2003", false },       // Unicode white space is trimmed too
        { "éé", true },                          // four bytes
        { " 1234 ", true },
    };
    for (auto const& c : set_cases) {
        SCOPED_TRACE(c.pin);
        auto const stored = set_vault_pin(c.pin);
        EXPECT_EQ(stored.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(stored.error().text, "Le code PIN / mot de passe maître doit contenir au moins 4 caractères.");
        }
    }
    EXPECT_TRUE(has_vault_pin());

    struct VerifyCase {
        std::string_view pin;
        bool matches;
    };
    // White space inside the PIN is kept, so "1 234" fails. The earlier PIN "éé" no longer
    // matches, because it was replaced. An empty PIN is a wrong answer, not an error.
    constexpr VerifyCase verify_cases[] = {
        { "1234", true }, { "\t1234\u3000", true }, { "12345", false }, { "1 234", false }, { "", false }, { "éé", false },
    };
    for (auto const& c : verify_cases) {
        SCOPED_TRACE(c.pin);
        auto const matches = verify_vault_pin(c.pin);
        ASSERT_TRUE(matches) << matches.error().text;
        EXPECT_EQ(*matches, c.matches);
    }

    auto const record = core::load_store_json("vault_pin", Json());
    // The salt is 16 bytes in base64: 16 bytes make six groups of four characters, 24 in all with
    // padding. The hash is kept as a stored secret.
    EXPECT_EQ(record["salt"].get<std::string>().size(), 24u);
    EXPECT_TRUE(record["hash"].get<std::string>().starts_with("aes256:"));
}

// A record written in the stored form by hand: salt bytes 0x00 to 0x0f, and the SHA-256 of the salt
// followed by "1234" (computed with Python's hashlib) as a stored secret.
TEST_F(VaultTest, PinRecordFormat)
{
    std::string salt;
    // Sixteen salt bytes, 0 to 15.
    for (char c = 0; c < 16; ++c)
        salt += c;
    std::string const digest = "bad0b4f7cae08eb7c1b5acc763a8ed25242e2c9173e81f3f624b1fa5303cf6ce";
    ASSERT_TRUE(core::save_store_json("vault_pin",
        Json { { "salt", core::base64_encode(salt) }, { "hash", core::encrypt_stored_secret(digest) } }));
    // The leading space is trimmed, so " 1234" matches the digest of salt plus "1234".
    EXPECT_EQ(verify_vault_pin(" 1234").value(), true);
    EXPECT_EQ(verify_vault_pin("4321").value(), false);

    struct Case {
        Json record;
        bool has_pin;
        std::string_view error;
    };
    // has_vault_pin only needs "hash" to be a string. A missing or empty salt still counts as set,
    // yet verifying says "NO_PIN_SET". A hash that is not a string, or a record that is not an
    // object, counts as no PIN at all. A salt that is not valid base64, or a 22-character salt
    // without padding, is reported as invalid PIN data.
    Case const cases[] = {
        { Json { { "hash", "aes256:xyz" } }, true, "NO_PIN_SET" },
        { Json { { "hash", "aes256:xyz" }, { "salt", "" } }, true, "NO_PIN_SET" },
        { Json { { "salt", "AAAA" }, { "hash", 5 } }, false, "NO_PIN_SET" },
        { Json::array(), false, "NO_PIN_SET" },
        { Json { { "salt", "not base64!" }, { "hash", "aes256:xyz" } }, true, "Données PIN invalides" },
        { Json { { "salt", "AAAAAAAAAAAAAAAAAAAAAA" }, { "hash", "aes256:xyz" } }, true, "Données PIN invalides" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.record.dump());
        ASSERT_TRUE(core::save_store_json("vault_pin", c.record));
        EXPECT_EQ(has_vault_pin(), c.has_pin);
        auto const matches = verify_vault_pin("1234");
        ASSERT_FALSE(matches);
        EXPECT_EQ(matches.error().text, c.error);
    }

    // A hash that no longer decrypts: every PIN is simply wrong.
    ASSERT_TRUE(core::save_store_json("vault_pin", Json { { "salt", core::base64_encode(salt) }, { "hash", "aes256:AAAA" } }));
    // A hash that does not decrypt gives false, not an error.
    EXPECT_EQ(verify_vault_pin("1234").value(), false);
}

} // namespace
} // namespace vone::tools
