// The mail account records exchanged with the pages and kept in the store document "accounts".
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

struct MailAttachmentDto {
    std::uint64_t idx = 0;
    std::string filename;
    std::string content_type;
    std::uint64_t size = 0;
    std::string content_base64;
};

struct MailMessageDto {
    std::uint32_t uid = 0;
    std::string folder;
    bool seen = false;
    bool flagged = false;
    std::string from;
    std::string to;
    std::string cc;
    std::string subject;
    std::string date;
    std::string snippet;
    std::string html;
    std::string text;
    bool has_attachments = false;
    std::vector<MailAttachmentDto> attachments;
};

// One folder of a folder listing.
struct MailFolderDto {
    std::string path;        // the server's name, unquoted, still in modified UTF-7
    std::string name;        // the label shown
    std::string special_use; // "\Inbox", "\Drafts", "\Sent", "\Junk", "\Archive", "\Trash" or empty
};

// The counts of one folder; 0 for a count the server did not give.
struct MailFolderStatus {
    std::uint32_t messages = 0;
    std::uint32_t unseen = 0;
    std::uint32_t uidnext = 0;
};

// Replies: keys in the records' declared order.
void to_json(core::OrderedJson& j, MailAccountStored const& account);
void to_json(core::OrderedJson& j, MailProviderPreset const& preset);
void to_json(core::OrderedJson& j, MailAttachmentDto const& attachment);
void to_json(core::OrderedJson& j, MailMessageDto const& message);
void to_json(core::OrderedJson& j, MailFolderDto const& folder);
void to_json(core::OrderedJson& j, MailFolderStatus const& status);

// The generic form written to the store, whose objects sort their keys.
core::Json stored_account_to_store_json(MailAccountStored const& account);

// Readers following the record rules: exact keys, unknown keys skipped, defaults for the optional
// fields, "missing field `x`" for a required one, null refused, and the array form accepted.
Result<MailAccountStored> decode_mail_account_stored(core::Json const& value);
Result<MailAccountInput> decode_mail_account_input(core::Json const& value);
Result<MailAttachmentDto> decode_mail_attachment(core::Json const& value);
Result<MailMessageDto> decode_mail_message(core::Json const& value);

// A list of messages read from its JSON text, as the message cache keeps it. Besides the record rules,
// a key given twice in any object fails with "duplicate field `x`", which a parsed value no longer shows.
Result<std::vector<MailMessageDto>> decode_mail_message_list(std::string_view text);

} // namespace vone::mail
