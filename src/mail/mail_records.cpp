/*
 * Converts the mail records between their JSON forms and the structs declared in mail_records.h.
 * The to_json overloads write keys in declared order for replies, and stored_account_to_store_json
 * reparses that output into the store's Json form. Each decode_* function builds a RecordReader
 * over the record's field list and checks the object or array form with check_form. It then reads
 * the fields in declared order, so the first failing field decides the error. Required fields use
 * the reader's own methods, and optional ones go through text_or, boolean_or or attachment_list.
 * decode_mail_message_list also scans the raw text for repeated keys, which the parsed value
 * cannot show.
 */
#include "mail_records.h"

#include "core/fill.h"
#include "core/store.h"

#include <optional>
#include <set>

namespace vone::mail {

namespace {

using core::Json;
using core::RecordReader;

// A text field that may be left out: absent gives the default, null or another type is refused.
Result<std::string> text_or(RecordReader const& reader, std::string_view field, std::string fallback)
{
    auto const* member = reader.find(field);
    if (!member)
        return fallback;
    return core::decode_text(*member);
}

Result<std::uint16_t> port(RecordReader const& reader, std::string_view field)
{
    // The bound 65535 keeps the value inside std::uint16_t, so the cast below cannot truncate. A
    // larger number fails inside unsigned_integer.
    auto const value = VONE_TRY(reader.unsigned_integer(field, 65535, "u16"));
    return static_cast<std::uint16_t>(value);
}

// Both account records share the connection fields, read in their declared order.
struct Servers {
    std::string imap_host;
    std::uint16_t imap_port = 0;
    bool imap_secure = false;
    std::string smtp_host;
    std::uint16_t smtp_port = 0;
    bool smtp_secure = false;
};

Result<Servers> read_servers(RecordReader const& reader)
{
    // Reads imapHost through smtpSecure, the sixth to eleventh names in both account field lists,
    // and stops at the first field that fails.
    Servers servers;
    servers.imap_host = VONE_TRY(reader.text("imapHost"));
    servers.imap_port = VONE_TRY(port(reader, "imapPort"));
    servers.imap_secure = VONE_TRY(reader.boolean("imapSecure"));
    servers.smtp_host = VONE_TRY(reader.text("smtpHost"));
    servers.smtp_port = VONE_TRY(port(reader, "smtpPort"));
    servers.smtp_secure = VONE_TRY(reader.boolean("smtpSecure"));
    return servers;
}

// The array form must reach the last required field, smtpSecure, the eleventh.
constexpr std::size_t LEADING_FIELDS = 11;

// A message's last required field is "date", the ninth; all five of an attachment's are required.
constexpr std::size_t MESSAGE_LEADING_FIELDS = 9;
constexpr std::size_t ATTACHMENT_FIELDS = 5;

// Works like text_or, but for a boolean: absence gives fallback, and a present value of any kind
// is handed to decode_bool.
Result<bool> boolean_or(RecordReader const& reader, std::string_view field, bool fallback)
{
    auto const* member = reader.find(field);
    if (!member)
        return fallback;
    return core::decode_bool(*member);
}

Result<std::vector<MailAttachmentDto>> attachment_list(RecordReader const& reader)
{
    // An absent list counts as empty. A present one must be an array, and its elements are decoded
    // in order; the first failure ends the whole read.
    auto const* member = reader.find("attachments");
    if (!member)
        return std::vector<MailAttachmentDto> {};
    if (!member->is_array())
        return core::invalid_type(*member, "a sequence");
    std::vector<MailAttachmentDto> attachments;
    attachments.reserve(member->size());
    for (auto const& element : *member)
        attachments.push_back(VONE_TRY(decode_mail_attachment(element)));
    return attachments;
}

// A parsed value keeps only one member per key, so a repeated key is looked for in the text itself.
std::optional<std::string> first_repeated_key(std::string_view text)
{
    // Holds one key set per object that is currently open, innermost last. A key met in two
    // different or nested objects is not a repeat; only a key met twice inside one object is.
    std::vector<std::set<std::string>> open_objects;
    std::optional<std::string> repeated;
    // The parser calls this for each event. Returning true keeps every value, so the callback only
    // watches and never changes the parse.
    auto const watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open_objects.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open_objects.empty())
                open_objects.pop_back();
        } else if (event == Json::parse_event_t::key && !repeated && !open_objects.empty()) {
            // For a key event the parser hands over the key as a string. Once a repeat is found,
            // later keys are no longer checked, so the first repeat in text order is the one
            // reported.
            auto key = parsed.get<std::string>();
            // insert reports false for a key already in the set. Example:
            // {"a":1,"b":{"a":2},"a":3} gives an outer set {a, b} and an inner set {a}, which is
            // popped. The third "a" is then found in the outer set, so the result is "a".
            if (!open_objects.back().insert(key).second)
                repeated = std::move(key);
        }
        return true;
    };
    // With exceptions off, malformed text yields a discarded value instead of throwing. Keys seen
    // before the fault still count, and the parsed result itself is unused.
    [[maybe_unused]] auto const parsed = Json::parse(text, watch, false);
    return repeated;
}

} // namespace

std::string default_auth_type() { return "password"; }

void to_json(core::OrderedJson& j, MailAccountStored const& a)
{
    // Assigning an empty object first makes j an object whatever it held before, and the ordered
    // type keeps the insertion order that follows.
    j = core::OrderedJson::object();
    j["id"] = a.id;
    j["name"] = a.name;
    j["email"] = a.email;
    j["provider"] = a.provider;
    j["authType"] = a.auth_type;
    j["imapHost"] = a.imap_host;
    j["imapPort"] = a.imap_port;
    j["imapSecure"] = a.imap_secure;
    j["smtpHost"] = a.smtp_host;
    j["smtpPort"] = a.smtp_port;
    j["smtpSecure"] = a.smtp_secure;
    j["signature"] = a.signature;
    j["signatureHtml"] = a.signature_html;
    j["replyTo"] = a.reply_to;
    // These two keys stay in snake_case, unlike the others, and decode_mail_account_stored reads
    // them back under the same names.
    j["password_enc"] = a.password_enc;
    j["created_at"] = a.created_at;
}

void to_json(core::OrderedJson& j, MailProviderPreset const& p)
{
    j = core::OrderedJson::object();
    j["label"] = p.label;
    j["imapHost"] = p.imap_host;
    j["imapPort"] = p.imap_port;
    j["imapSecure"] = p.imap_secure;
    j["smtpHost"] = p.smtp_host;
    j["smtpPort"] = p.smtp_port;
    j["smtpSecure"] = p.smtp_secure;
    j["hint"] = p.hint;
}

void to_json(core::OrderedJson& j, MailAttachmentDto const& a)
{
    j = core::OrderedJson::object();
    j["idx"] = a.idx;
    j["filename"] = a.filename;
    j["contentType"] = a.content_type;
    j["size"] = a.size;
    j["contentBase64"] = a.content_base64;
}

void to_json(core::OrderedJson& j, MailMessageDto const& m)
{
    j = core::OrderedJson::object();
    j["uid"] = m.uid;
    j["folder"] = m.folder;
    j["seen"] = m.seen;
    j["flagged"] = m.flagged;
    j["from"] = m.from;
    j["to"] = m.to;
    j["cc"] = m.cc;
    j["subject"] = m.subject;
    j["date"] = m.date;
    j["snippet"] = m.snippet;
    j["html"] = m.html;
    j["text"] = m.text;
    j["hasAttachments"] = m.has_attachments;
    // Written through the MailAttachmentDto overload, as an array in list order.
    j["attachments"] = m.attachments;
}

void to_json(core::OrderedJson& j, MailFolderDto const& f)
{
    j = core::OrderedJson::object();
    j["path"] = f.path;
    j["name"] = f.name;
    j["specialUse"] = f.special_use;
}

void to_json(core::OrderedJson& j, MailFolderStatus const& s)
{
    j = core::OrderedJson::object();
    j["messages"] = s.messages;
    j["unseen"] = s.unseen;
    j["uidnext"] = s.uidnext;
}

Json stored_account_to_store_json(MailAccountStored const& account)
{
    // Dumping the ordered value and parsing the text again converts it to Json. The keys and
    // values are unchanged; only their order now follows Json.
    core::OrderedJson ordered = account;
    return Json::parse(ordered.dump());
}

namespace {

// An account given as an array of more values than it has fields names what it wanted in the
// account records' own words.
std::optional<Error> account_array_too_long(Json const& value, std::size_t fields)
{
    // Only the array form is checked here, because unknown object keys are skipped by the reader.
    // Example: a 17-value array given for the stored account fails with "invalid length 17,
    // expected fewer elements in array".
    if (value.is_array() && value.size() > fields)
        return Error { vone::fill("invalid length {}, expected fewer elements in array", value.size()) };
    return std::nullopt;
}

} // namespace

Result<MailAccountStored> decode_mail_account_stored(Json const& value)
{
    // Runs before the reader so that an overlong array reports its length rather than a field
    // error. 16 is the count of names in the list below.
    if (auto error = account_array_too_long(value, 16))
        return *error;
    RecordReader const reader(value, "MailAccountStored",
        { "id", "name", "email", "provider", "authType", "imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort",
            "smtpSecure", "signature", "signatureHtml", "replyTo", "password_enc", "created_at" });
    VONE_TRY_VOID(reader.check_form(LEADING_FIELDS));
    MailAccountStored a;
    // id, name, email and provider are required here, unlike in the input record. authType falls
    // back to "password" when absent.
    a.id = VONE_TRY(reader.text("id"));
    a.name = VONE_TRY(reader.text("name"));
    a.email = VONE_TRY(reader.text("email"));
    a.provider = VONE_TRY(reader.text("provider"));
    a.auth_type = VONE_TRY(text_or(reader, "authType", default_auth_type()));
    auto servers = VONE_TRY(read_servers(reader));
    a.imap_host = std::move(servers.imap_host);
    a.imap_port = servers.imap_port;
    a.imap_secure = servers.imap_secure;
    a.smtp_host = std::move(servers.smtp_host);
    a.smtp_port = servers.smtp_port;
    a.smtp_secure = servers.smtp_secure;
    // Everything after smtpSecure is optional and defaults to empty text, so an array of 11 to 16
    // values is accepted.
    a.signature = VONE_TRY(text_or(reader, "signature", {}));
    a.signature_html = VONE_TRY(text_or(reader, "signatureHtml", {}));
    a.reply_to = VONE_TRY(text_or(reader, "replyTo", {}));
    a.password_enc = VONE_TRY(text_or(reader, "password_enc", {}));
    a.created_at = VONE_TRY(text_or(reader, "created_at", {}));
    return a;
}

Result<MailAccountInput> decode_mail_account_input(Json const& value)
{
    // 15 matches the input field list, which has password in place of password_enc and no
    // created_at.
    if (auto error = account_array_too_long(value, 15))
        return *error;
    RecordReader const reader(value, "MailAccountInput",
        { "id", "name", "email", "provider", "authType", "imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort",
            "smtpSecure", "signature", "signatureHtml", "replyTo", "password" });
    VONE_TRY_VOID(reader.check_form(LEADING_FIELDS));
    MailAccountInput a;
    // Only email and the server fields are required here, and id, name and provider default to
    // empty. An empty id makes mail_test_account skip the stored password.
    a.id = VONE_TRY(text_or(reader, "id", {}));
    a.name = VONE_TRY(text_or(reader, "name", {}));
    a.email = VONE_TRY(reader.text("email"));
    a.provider = VONE_TRY(text_or(reader, "provider", {}));
    a.auth_type = VONE_TRY(text_or(reader, "authType", default_auth_type()));
    auto servers = VONE_TRY(read_servers(reader));
    a.imap_host = std::move(servers.imap_host);
    a.imap_port = servers.imap_port;
    a.imap_secure = servers.imap_secure;
    a.smtp_host = std::move(servers.smtp_host);
    a.smtp_port = servers.smtp_port;
    a.smtp_secure = servers.smtp_secure;
    a.signature = VONE_TRY(text_or(reader, "signature", {}));
    a.signature_html = VONE_TRY(text_or(reader, "signatureHtml", {}));
    a.reply_to = VONE_TRY(text_or(reader, "replyTo", {}));
    a.password = VONE_TRY(text_or(reader, "password", {}));
    return a;
}

Result<MailAttachmentDto> decode_mail_attachment(Json const& value)
{
    RecordReader const reader(value, "MailAttachmentDto", { "idx", "filename", "contentType", "size", "contentBase64" });
    VONE_TRY_VOID(reader.check_form(ATTACHMENT_FIELDS));
    MailAttachmentDto a;
    // idx and size accept the full u64 range.
    a.idx = VONE_TRY(reader.unsigned_integer("idx", UINT64_MAX, "u64"));
    a.filename = VONE_TRY(reader.text("filename"));
    a.content_type = VONE_TRY(reader.text("contentType"));
    a.size = VONE_TRY(reader.unsigned_integer("size", UINT64_MAX, "u64"));
    a.content_base64 = VONE_TRY(reader.text("contentBase64"));
    return a;
}

Result<MailMessageDto> decode_mail_message(Json const& value)
{
    RecordReader const reader(value, "MailMessageDto",
        { "uid", "folder", "seen", "flagged", "from", "to", "cc", "subject", "date", "snippet", "html", "text",
            "hasAttachments", "attachments" });
    VONE_TRY_VOID(reader.check_form(MESSAGE_LEADING_FIELDS));
    MailMessageDto m;
    // The bound UINT32_MAX makes the narrowing cast exact.
    m.uid = static_cast<std::uint32_t>(VONE_TRY(reader.unsigned_integer("uid", UINT32_MAX, "u32")));
    m.folder = VONE_TRY(reader.text("folder"));
    m.seen = VONE_TRY(reader.boolean("seen"));
    m.flagged = VONE_TRY(reader.boolean("flagged"));
    m.from = VONE_TRY(reader.text("from"));
    m.to = VONE_TRY(reader.text("to"));
    // cc is the one optional field before date, so an array must still hold a value in its place.
    m.cc = VONE_TRY(text_or(reader, "cc", {}));
    m.subject = VONE_TRY(reader.text("subject"));
    m.date = VONE_TRY(reader.text("date"));
    m.snippet = VONE_TRY(text_or(reader, "snippet", {}));
    m.html = VONE_TRY(text_or(reader, "html", {}));
    m.text = VONE_TRY(text_or(reader, "text", {}));
    // hasAttachments is taken as given and is not checked against the attachments list.
    m.has_attachments = VONE_TRY(boolean_or(reader, "hasAttachments", false));
    m.attachments = VONE_TRY(attachment_list(reader));
    return m;
}

Result<std::vector<MailMessageDto>> decode_mail_message_list(std::string_view text)
{
    // Errors come in a fixed order: invalid JSON first, then a repeated key, then the array check.
    // So {"a":1,"a":2} fails with duplicate field `a` rather than with a type error.
    auto const value = core::parse_store_text(text);
    if (!value)
        return Error { "invalid JSON" };
    // The text is parsed a second time here, with the watching callback.
    if (auto repeated = first_repeated_key(text))
        return Error { "duplicate field `" + *repeated + "`" };
    if (!value->is_array())
        return core::invalid_type(*value, "a sequence");
    std::vector<MailMessageDto> messages;
    messages.reserve(value->size());
    // Each element is decoded as a message in order; the first failure ends the read, and its
    // error is returned unchanged.
    for (auto const& element : *value)
        messages.push_back(VONE_TRY(decode_mail_message(element)));
    return messages;
}

} // namespace vone::mail
