// The PIN vault: login entries kept in the store document "vault" with their secrets encrypted under
// the local key, and the PIN record "vault_pin" with which the page locks the vault's view.
#pragma once

#include "core/clock.h"
#include "core/json_decode.h"
#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::tools {

// One entry as the page sends and receives it.
struct VaultEntryDto {
    std::string id;
    std::string title;
    std::string category;
    std::string username;
    std::string url;
    std::string password;
    std::string notes;
    std::string updated_at;
};
void to_json(core::OrderedJson& j, VaultEntryDto const& entry);

// One entry as the store document holds it.
struct VaultEntryStored {
    std::string id;
    std::string title;
    std::string category;
    std::string username;
    std::string url;
    std::string password_enc;
    std::string notes_enc;
    std::string updated_at;
};

// Reads an entry argument given as an object or as the array of its fields. id and updated_at may be
// missing; every other field is required, and a present value must be a text (null refused). The
// error is the decoder's reason ("missing field `title`", "invalid type: null, expected a string" …).
Result<VaultEntryDto> decode_vault_entry(core::Json const& value);

// The stored entries; a document that is missing or that does not read as a list of entries counts as
// an empty vault.
std::vector<VaultEntryStored> read_vault();

// Same order and length; a secret that does not decrypt reads as the empty text.
std::vector<VaultEntryDto> decrypt_vault_entries(std::vector<VaultEntryStored> const& stored);

// Adds the entry (an empty id becomes "vlt_" and the milliseconds of `now`, moved on while taken) or
// replaces the entry with the same id in place; replies the whole vault. Errors: "Le coffre-fort est
// illisible ; il n’a pas été modifié." when a vault document exists but does not read as a list of
// entries, "Chiffrement du secret impossible." when a secret cannot be encrypted (nothing is written
// in either case), or the store's write error.
Result<std::vector<VaultEntryDto>> save_vault_entry(VaultEntryDto entry, core::SystemTime now);

// Removes every entry with that id and replies the whole vault. Errors: the unreadable-vault text
// above (the document is left untouched), or the store's write error.
Result<std::vector<VaultEntryDto>> delete_vault_entry(std::string_view id);

bool has_vault_pin();

// Stores a new salted hash of the trimmed PIN. Errors: "Le code PIN / mot de passe maître doit contenir
// au moins 4 caractères.", "Chiffrement du secret impossible.", or the store's write error.
Result<void> set_vault_pin(std::string_view pin);

// Whether the trimmed PIN matches the record. Errors: "NO_PIN_SET", "Données PIN invalides".
Result<bool> verify_vault_pin(std::string_view pin);

} // namespace vone::tools
