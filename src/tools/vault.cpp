#include "vault.h"

#include "core/base64.h"
#include "core/store.h"
#include "core/stored_secret.h"
#include "texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>

namespace vone::tools {

namespace {

constexpr std::string_view VAULT_KEY = "vault";
constexpr std::string_view PIN_KEY = "vault_pin";
constexpr std::size_t PIN_SALT_SIZE = 16;
constexpr std::size_t PIN_MIN_BYTES = 4;

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that does not start a valid
// sequence stands for itself, so that it is never taken for white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at)
{
    auto const lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || at + length > text.size())
        return { lead < 0x80 ? lead : 0xFFFD, 1 };
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto const next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        c = (c << 6) | (next & 0x3F);
    }
    return { c, length };
}

// The PIN without the Unicode white space at both ends.
std::string_view trim_pin(std::string_view pin)
{
    std::size_t begin = pin.size(), end = 0;
    for (std::size_t at = 0; at < pin.size();) {
        auto const [c, length] = code_point_at(pin, at);
        if (!is_white_space(c)) {
            begin = std::min(begin, at);
            end = at + length;
        }
        at += length;
    }
    return begin < end ? pin.substr(begin, end - begin) : std::string_view();
}

// Lower-case hexadecimal SHA-256 over the salt followed by the PIN. This salted digest is the form the
// "vault_pin" records already on disk hold, so it cannot change without locking their owners out; it
// is never stored in clear but as a secret under the local key.
std::string pin_digest(std::string_view salt, std::string_view pin)
{
    std::string const input = std::string(salt) + std::string(pin);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 0xF];
    }
    return hex;
}

core::Json stored_to_json(VaultEntryStored const& entry)
{
    return core::Json {
        { "id", entry.id },
        { "title", entry.title },
        { "category", entry.category },
        { "username", entry.username },
        { "url", entry.url },
        { "password_enc", entry.password_enc },
        { "notes_enc", entry.notes_enc },
        { "updated_at", entry.updated_at },
    };
}

std::optional<VaultEntryStored> stored_from_json(core::Json const& value)
{
    if (!value.is_object())
        return std::nullopt;
    VaultEntryStored entry;
    std::pair<char const*, std::string*> const fields[] = {
        { "id", &entry.id },
        { "title", &entry.title },
        { "category", &entry.category },
        { "username", &entry.username },
        { "url", &entry.url },
        { "password_enc", &entry.password_enc },
        { "notes_enc", &entry.notes_enc },
        { "updated_at", &entry.updated_at },
    };
    for (auto const& [key, target] : fields) {
        auto const it = value.find(key);
        if (it == value.end() || !it->is_string())
            return std::nullopt;
        *target = it->get<std::string>();
    }
    return entry;
}

// The entries of a vault document, or nothing when it is not a list of entries.
std::optional<std::vector<VaultEntryStored>> entries_of(core::Json const& document)
{
    if (!document.is_array())
        return std::nullopt;
    std::vector<VaultEntryStored> entries;
    entries.reserve(document.size());
    for (auto const& element : document) {
        auto entry = stored_from_json(element);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// The entries before a change. A vault document that exists but does not read as a list of entries
// refuses the change: writing the new list over it would lose every entry it holds.
Result<std::vector<VaultEntryStored>> read_vault_for_change()
{
    auto const document = core::read_store_document(VAULT_KEY, core::Json::array());
    if (!document)
        return Error { std::string(texts::VAULT_UNREADABLE), document.error().os_error };
    auto entries = entries_of(*document);
    if (!entries)
        return Error { std::string(texts::VAULT_UNREADABLE) };
    return std::move(*entries);
}

// "vlt_" and the milliseconds of `now`, moved on by one millisecond while an entry holds that id, so
// that two entries added within one millisecond never share an id.
std::string new_vault_id(std::vector<VaultEntryStored> const& entries, core::SystemTime now)
{
    auto millis = core::unix_millis(now);
    for (;;) {
        std::string id = "vlt_" + std::to_string(millis);
        if (std::none_of(entries.begin(), entries.end(), [&](auto const& e) { return e.id == id; }))
            return id;
        ++millis;
    }
}

Result<void> write_vault(std::vector<VaultEntryStored> const& entries)
{
    core::Json document = core::Json::array();
    for (auto const& entry : entries)
        document.push_back(stored_to_json(entry));
    return core::save_store_json(VAULT_KEY, document);
}

} // namespace

void to_json(core::OrderedJson& j, VaultEntryDto const& entry)
{
    j = core::OrderedJson {
        { "id", entry.id },
        { "title", entry.title },
        { "category", entry.category },
        { "username", entry.username },
        { "url", entry.url },
        { "password", entry.password },
        { "notes", entry.notes },
        { "updated_at", entry.updated_at },
    };
}

Result<VaultEntryDto> decode_vault_entry(core::Json const& value)
{
    core::RecordReader const reader(value, "VaultEntryDto",
        { "id", "title", "category", "username", "url", "password", "notes", "updated_at" });
    VONE_TRY_VOID(reader.check_form(7));
    // id and updated_at may be left out, but when present they must be texts like the other fields.
    auto const optional = [&](std::string_view field) -> Result<std::string> {
        auto const* member = reader.find(field);
        return member ? core::decode_text(*member) : Result<std::string>(std::string());
    };
    VaultEntryDto entry;
    entry.id = VONE_TRY(optional("id"));
    entry.title = VONE_TRY(reader.text("title"));
    entry.category = VONE_TRY(reader.text("category"));
    entry.username = VONE_TRY(reader.text("username"));
    entry.url = VONE_TRY(reader.text("url"));
    entry.password = VONE_TRY(reader.text("password"));
    entry.notes = VONE_TRY(reader.text("notes"));
    entry.updated_at = VONE_TRY(optional("updated_at"));
    return entry;
}

std::vector<VaultEntryStored> read_vault()
{
    return entries_of(core::load_store_json(VAULT_KEY, core::Json::array())).value_or(std::vector<VaultEntryStored> {});
}

std::vector<VaultEntryDto> decrypt_vault_entries(std::vector<VaultEntryStored> const& stored)
{
    std::vector<VaultEntryDto> entries;
    entries.reserve(stored.size());
    for (auto const& entry : stored) {
        entries.push_back(VaultEntryDto {
            entry.id,
            entry.title,
            entry.category,
            entry.username,
            entry.url,
            core::decrypt_stored_secret(entry.password_enc),
            core::decrypt_stored_secret(entry.notes_enc),
            entry.updated_at,
        });
    }
    return entries;
}

Result<std::vector<VaultEntryDto>> save_vault_entry(VaultEntryDto entry, core::SystemTime now)
{
    auto const lock = core::lock_store_document(VAULT_KEY);
    auto entries = VONE_TRY(read_vault_for_change());
    if (entry.id.empty())
        entry.id = new_vault_id(entries, now);
    // A secret that cannot be encrypted fails the save: storing it as the empty text would silently
    // replace the user's password or notes with nothing.
    VaultEntryStored stored {
        entry.id,
        std::move(entry.title),
        std::move(entry.category),
        std::move(entry.username),
        std::move(entry.url),
        VONE_TRY(core::encrypt_secret_checked(entry.password)),
        VONE_TRY(core::encrypt_secret_checked(entry.notes)),
        core::rfc3339_utc(now),
    };
    auto const same = std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.id == stored.id; });
    if (same != entries.end())
        *same = std::move(stored);
    else
        entries.insert(entries.begin(), std::move(stored));
    VONE_TRY_VOID(write_vault(entries));
    return decrypt_vault_entries(read_vault());
}

Result<std::vector<VaultEntryDto>> delete_vault_entry(std::string_view id)
{
    auto const lock = core::lock_store_document(VAULT_KEY);
    auto entries = VONE_TRY(read_vault_for_change());
    std::erase_if(entries, [&](auto const& e) { return e.id == id; });
    VONE_TRY_VOID(write_vault(entries));
    return decrypt_vault_entries(read_vault());
}

bool has_vault_pin()
{
    auto const record = core::load_store_json(PIN_KEY, core::Json::object());
    if (!record.is_object())
        return false;
    auto const hash = record.find("hash");
    return hash != record.end() && hash->is_string() && !hash->get_ref<std::string const&>().empty();
}

Result<void> set_vault_pin(std::string_view pin)
{
    auto const trimmed = trim_pin(pin);
    if (trimmed.size() < PIN_MIN_BYTES)
        return Error { std::string(texts::PIN_TOO_SHORT) };
    std::array<unsigned char, PIN_SALT_SIZE> salt {};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return Error { std::string(texts::SECRET_NOT_ENCRYPTED) };
    std::string_view const salt_bytes(reinterpret_cast<char const*>(salt.data()), salt.size());
    auto const hash = VONE_TRY(core::encrypt_secret_checked(pin_digest(salt_bytes, trimmed)));
    core::Json const record { { "salt", core::base64_encode(salt_bytes) }, { "hash", hash } };
    return core::save_store_json(PIN_KEY, record);
}

Result<bool> verify_vault_pin(std::string_view pin)
{
    auto const record = core::load_store_json(PIN_KEY, core::Json::object());
    auto const text_member = [&](char const* key) -> std::string {
        if (!record.is_object())
            return {};
        auto const it = record.find(key);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string const salt_text = text_member("salt");
    std::string const hash = text_member("hash");
    if (salt_text.empty() || hash.empty())
        return Error { std::string(texts::NO_PIN_SET) };
    auto const salt = core::base64_decode(salt_text);
    if (!salt)
        return Error { std::string(texts::PIN_DATA_INVALID) };
    std::string const expected = core::decrypt_stored_secret(hash);
    std::string const actual = pin_digest(*salt, trim_pin(pin));
    // Compared in constant time, so that the time taken tells nothing about how much of the digest matched.
    return expected.size() == actual.size() && CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
}

} // namespace vone::tools
