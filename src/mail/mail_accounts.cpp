/*
 * Keeps the mail accounts as a JSON array in the store document "accounts" and supplies the fixed
 * provider presets. Reads for display or loading are lenient and turn an unreadable document into
 * an empty list. Save and delete take the document lock, read strictly through
 * read_accounts_for_change, change the list in memory and rewrite the whole array through
 * write_accounts. Passwords are stored only as encrypted text in password_enc. mail_get_accounts
 * and mail_save_account return accounts with that field cleared, and only mail_load_account
 * deciphers it.
 */
#include "mail_accounts.h"

#include "texts.h"
#include "white_space.h"

#include "core/fill.h"
#include "core/store.h"
#include "core/stored_secret.h"

#include <algorithm>
#include <optional>

namespace vone::mail {

namespace {

// One key serves the strict read, the lenient read, the lock and the write, so every path works on
// the same document.
constexpr std::string_view ACCOUNTS_KEY = "accounts";

// Brace-initialises MailProviderPreset, so the arguments fill its fields in declaration order;
// reordering the fields silently swaps values wherever the types match.
MailProviderPreset preset(std::string label, std::string imap_host, std::uint16_t imap_port, bool imap_secure,
    std::string smtp_host, std::uint16_t smtp_port, bool smtp_secure, std::string hint)
{
    return { std::move(label), std::move(imap_host), imap_port, imap_secure, std::move(smtp_host), smtp_port,
        smtp_secure, std::move(hint) };
}

// Takes the account by value and clears its encrypted password, so the copy sent to the pages
// never carries the stored secret.
MailAccountStored without_password(MailAccountStored account)
{
    account.password_enc.clear();
    return account;
}

// The accounts of a document, or nothing when it is not a list of accounts.
std::optional<std::vector<MailAccountStored>> accounts_of(core::Json const& document)
{
    // One element that fails to decode rejects the whole list rather than being skipped, so a
    // caller never gets a partial list it might write back.
    if (!document.is_array())
        return std::nullopt;
    std::vector<MailAccountStored> accounts;
    accounts.reserve(document.size());
    for (auto const& element : document) {
        auto account = decode_mail_account_stored(element);
        if (!account)
            return std::nullopt;
        accounts.push_back(std::move(account).value());
    }
    return accounts;
}

// The accounts before a change. A document that exists but does not read as a list of accounts
// refuses the change: writing the new list over it would lose every account it holds.
Result<std::vector<MailAccountStored>> read_accounts_for_change()
{
    // A missing document reads as the empty array given here, so the first save starts from no
    // accounts. A read failure keeps the OS error code for the page.
    auto const document = core::read_store_document(ACCOUNTS_KEY, core::Json::array());
    if (!document)
        return Error { std::string(texts::ACCOUNTS_UNREADABLE), document.error().os_error };
    auto accounts = accounts_of(*document);
    if (!accounts)
        return Error { std::string(texts::ACCOUNTS_UNREADABLE) };
    return std::move(*accounts);
}

// "acc_" and the milliseconds of `now`, moved on by one millisecond while an account holds that id,
// so that two accounts added within one millisecond never share an id.
std::string new_account_id(std::vector<MailAccountStored> const& accounts, core::SystemTime now)
{
    // Example: with millis 5000 and accounts acc_5000 and acc_5001 already stored, the loop tries
    // acc_5000 and acc_5001, then returns acc_5002. The loop ends because the list is finite.
    auto millis = core::unix_millis(now);
    for (;;) {
        std::string id = fill("acc_{}", millis);
        if (std::none_of(accounts.begin(), accounts.end(), [&](MailAccountStored const& a) { return a.id == id; }))
            return id;
        ++millis;
    }
}

// Rebuilds the whole array from the given list and saves it under the key. Callers hold the
// document lock, so no other change can land between their read and this write.
Result<void> write_accounts(std::vector<MailAccountStored> const& accounts)
{
    auto document = core::Json::array();
    for (auto const& account : accounts)
        document.push_back(stored_account_to_store_json(account));
    return core::save_store_json(ACCOUNTS_KEY, document);
}

} // namespace

// Built afresh at each call. The std::map orders the twelve entries by key, and the custom entry
// leaves both host names empty for the user to fill in.
std::map<std::string, MailProviderPreset> mail_provider_presets()
{
    // Named once because the label also appears inside its own hint.
    std::string const laposte_label = "LaPoste.net";
    return {
        { "gmail",
            preset("Gmail (Google)", "imap.gmail.com", 993, true, "smtp.gmail.com", 465, true,
                "Pour Gmail, créez un « Mot de passe d’application » à 16 lettres sur myaccount.google.com → "
                "Sécurité (la validation en 2 étapes doit être activée).") },
        { "orange",
            preset("Orange / Wanadoo", "imap.orange.fr", 993, true, "smtp.orange.fr", 465, true,
                "Utilisez votre adresse Orange et votre mot de passe de messagerie.") },
        { "free",
            preset("Free.fr", "imap.free.fr", 993, true, "smtp.free.fr", 465, true,
                "Activez « SMTP authentifié » dans votre espace abonné Free si nécessaire.") },
        { "sfr",
            preset("SFR / Neuf", "imap.sfr.fr", 993, true, "smtp.sfr.fr", 465, true,
                "Utilisez votre adresse SFR et votre mot de passe de messagerie.") },
        { "laposte",
            preset(laposte_label, "imap.laposte.net", 993, true, "smtp.laposte.net", 465, true,
                "Activez l’accès IMAP/SMTP dans les réglages de votre boîte " + laposte_label + ".") },
        { "hotmail",
            preset("Hotmail / Live / MSN", "outlook.office365.com", 993, true, "smtp.office365.com", 587, false,
                "Utilisez votre adresse @hotmail, @live ou @outlook.fr avec IMAP activé.") },
        { "icloud",
            preset("iCloud Mail (Apple)", "imap.mail.me.com", 993, true, "smtp.mail.me.com", 587, false,
                "Créez un mot de passe spécifique d’application sur appleid.apple.com.") },
        { "yahoo",
            preset("Yahoo Mail", "imap.mail.yahoo.com", 993, true, "smtp.mail.yahoo.com", 465, true,
                "Générez un mot de passe d’application dans Sécurité de votre compte Yahoo.") },
        { "ovh",
            preset("OVHcloud Mail", "ssl0.ovh.net", 993, true, "ssl0.ovh.net", 465, true,
                "Serveurs standards OVH MX Plan / Mail Pro.") },
        { "infomaniak",
            preset("Infomaniak Mail", "mail.infomaniak.com", 993, true, "mail.infomaniak.com", 465, true,
                "Compatible directement avec vos identifiants Infomaniak.") },
        { "proton",
            preset("Proton Mail Bridge", "127.0.0.1", 1143, false, "127.0.0.1", 1025, false,
                "Utilisez le mot de passe local affiché dans Proton Mail Bridge.") },
        { "custom",
            preset("Autre fournisseur", "", 993, true, "", 465, true,
                "Renseignez les serveurs de réception (IMAP) et d’envoi (SMTP) fournis par votre opérateur.") },
    };
}

std::vector<MailAccountStored> read_mail_accounts()
{
    // Unlike read_accounts_for_change, any failure here yields an empty list rather than an error.
    // That suits display and lookup, but this result must never feed a write.
    return accounts_of(core::load_store_json(ACCOUNTS_KEY, core::Json::array()))
        .value_or(std::vector<MailAccountStored> {});
}

std::vector<MailAccountStored> mail_get_accounts()
{
    auto accounts = read_mail_accounts();
    for (auto& account : accounts)
        account.password_enc.clear();
    return accounts;
}

Result<MailAccountStored> mail_save_account(MailAccountInput const& input, core::SystemTime now)
{
    // The lock is held until return and covers the read, the id choice and the write. Two
    // concurrent saves therefore cannot pick the same new id or drop each other's change.
    auto const lock = core::lock_store_document(ACCOUNTS_KEY);
    auto accounts = VONE_TRY(read_accounts_for_change());
    // An empty id creates an account. A given id that is not stored is appended under that id
    // rather than refused.
    std::string const id = input.id.empty() ? new_account_id(accounts, now) : input.id;
    auto const previous
        = std::find_if(accounts.begin(), accounts.end(), [&](MailAccountStored const& a) { return a.id == id; });
    bool const found = previous != accounts.end();

    // Built from scratch, so a field of the previous version survives only if copied here: the
    // encrypted password when none is typed, and created_at.
    MailAccountStored account;
    // A password that cannot be encrypted rejects the save: storing an empty secret instead would
    // silently drop the password the user just typed.
    if (!input.password.empty())
        account.password_enc = VONE_TRY(core::encrypt_secret_checked(input.password));
    else if (found)
        account.password_enc = previous->password_enc;
    // Example: a replaced account keeps its created_at. A new account, or an old one whose
    // created_at is empty, gets now in RFC 3339 UTC.
    account.created_at = found && !previous->created_at.empty() ? previous->created_at : core::rfc3339_utc(now);

    account.id = id;
    account.name = trim_white_space(input.name);
    if (account.name.empty())
        account.name = input.email;
    account.email = trim_white_space(input.email);
    // Only two auth types are stored: the exact text oauth2, which the IMAP connection maps to
    // XOAUTH2, and password for anything else, an empty value included.
    account.provider = input.provider.empty() ? std::string("custom") : input.provider;
    account.auth_type = input.auth_type == "oauth2" ? std::string("oauth2") : std::string("password");
    account.imap_host = trim_white_space(input.imap_host);
    account.imap_port = input.imap_port;
    account.imap_secure = input.imap_secure;
    account.smtp_host = trim_white_space(input.smtp_host);
    account.smtp_port = input.smtp_port;
    account.smtp_secure = input.smtp_secure;
    account.signature = input.signature;
    account.signature_html = input.signature_html;
    account.reply_to = trim_white_space(input.reply_to);

    // Replacing in place keeps the account's position in the list; a new account goes to the end.
    if (found)
        *previous = account;
    else
        accounts.push_back(account);
    // A write failure returns the store's error instead of the account.
    VONE_TRY_VOID(write_accounts(accounts));
    return without_password(std::move(account));
}

Result<void> mail_delete_account(std::string_view id)
{
    // Uses the same lock as saving, so a delete cannot interleave with a save's read and write.
    auto const lock = core::lock_store_document(ACCOUNTS_KEY);
    auto accounts = VONE_TRY(read_accounts_for_change());
    // An id that matches nothing still rewrites the unchanged list and reports success.
    std::erase_if(accounts, [&](MailAccountStored const& a) { return a.id == id; });
    return write_accounts(accounts);
}

Result<LoadedMailAccount> mail_load_account(std::string_view id)
{
    // Lenient read: with an unreadable document, every id comes back as not found.
    auto accounts = read_mail_accounts();
    auto const match
        = std::find_if(accounts.begin(), accounts.end(), [&](MailAccountStored const& a) { return a.id == id; });
    if (match == accounts.end())
        return Error { std::string(texts::ACCOUNT_NOT_FOUND) };
    LoadedMailAccount loaded;
    // Deciphered before the account is moved out, since both read through match.
    loaded.password = core::decrypt_stored_secret(match->password_enc);
    loaded.account = std::move(*match);
    return loaded;
}

} // namespace vone::mail
