// The user's mail accounts, kept in the store document "accounts", and the provider presets.
#pragma once

#include "mail_records.h"

#include "core/clock.h"
#include "core/result.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

// The twelve presets under their keys ("gmail", "orange" ... "custom").
std::map<std::string, MailProviderPreset> mail_provider_presets();

// The stored list; empty when the document is missing, not an array, or any element is not an account.
std::vector<MailAccountStored> read_mail_accounts();

// The stored accounts as the pages see them: "password_enc" empty in each.
std::vector<MailAccountStored> mail_get_accounts();

// Creates or replaces one account and returns it with "password_enc" empty. A new account's id is
// "acc_" and the milliseconds of `now`, moved on while taken. Errors: "Le fichier des comptes est
// illisible ; il n’a pas été modifié." when an accounts document exists but does not read as a list
// of accounts, "Chiffrement du secret impossible." when a given password cannot be encrypted (nothing
// is written in either case), or the store's write error.
Result<MailAccountStored> mail_save_account(MailAccountInput const& input, core::SystemTime now);

// Removes every account with this id and rewrites the document. Errors: the unreadable-accounts text
// above (the document is left untouched), or the store's write error.
Result<void> mail_delete_account(std::string_view id);

struct LoadedMailAccount {
    MailAccountStored account;
    std::string password; // in clear; empty when none is stored or it cannot be deciphered
};

// The first account with this id and its password. Errors: "Compte introuvable.".
Result<LoadedMailAccount> mail_load_account(std::string_view id);

} // namespace vone::mail
