// The mail account records exchanged with the pages and kept in the store document "accounts".
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>

namespace vone::mail {

// "password" unless an account says otherwise.
std::string default_auth_type();

struct MailAccountStored {
    std::string id;
    std::string name;
    std::string email;
    std::string provider;
    std::string auth_type = default_auth_type();
    std::string imap_host;
    std::uint16_t imap_port = 0;
    bool imap_secure = false;
    std::string smtp_host;
    std::uint16_t smtp_port = 0;
    bool smtp_secure = false;
    std::string signature;
    std::string signature_html;
    std::string reply_to;
    std::string password_enc;
    std::string created_at;
};

struct MailAccountInput {
    std::string id;
    std::string name;
    std::string email;
    std::string provider;
    std::string auth_type = default_auth_type();
    std::string imap_host;
    std::uint16_t imap_port = 0;
    bool imap_secure = false;
    std::string smtp_host;
    std::uint16_t smtp_port = 0;
    bool smtp_secure = false;
    std::string signature;
    std::string signature_html;
    std::string reply_to;
    std::string password;
};

struct MailProviderPreset {
    std::string label;
    std::string imap_host;
    std::uint16_t imap_port = 0;
    bool imap_secure = false;
    std::string smtp_host;
    std::uint16_t smtp_port = 0;
    bool smtp_secure = false;
    std::string hint;
};

// Replies: keys in the records' declared order.
void to_json(core::OrderedJson& j, MailAccountStored const& account);
void to_json(core::OrderedJson& j, MailProviderPreset const& preset);

// The generic form written to the store, whose objects sort their keys.
core::Json stored_account_to_store_json(MailAccountStored const& account);

// Readers following the record rules: exact keys, unknown keys skipped, defaults for the optional
// fields, "missing field `x`" for a required one, null refused, and the array form accepted.
Result<MailAccountStored> decode_mail_account_stored(core::Json const& value);
Result<MailAccountInput> decode_mail_account_input(core::Json const& value);

} // namespace vone::mail
