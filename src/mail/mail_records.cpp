#include "mail_records.h"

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

} // namespace

std::string default_auth_type() { return "password"; }

void to_json(core::OrderedJson& j, MailAccountStored const& a)
{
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

Json stored_account_to_store_json(MailAccountStored const& account)
{
    core::OrderedJson ordered = account;
    return Json::parse(ordered.dump());
}

Result<MailAccountStored> decode_mail_account_stored(Json const& value)
{
    RecordReader const reader(value, "MailAccountStored",
        { "id", "name", "email", "provider", "authType", "imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort",
            "smtpSecure", "signature", "signatureHtml", "replyTo", "password_enc", "created_at" });
    VONE_TRY_VOID(reader.check_form(LEADING_FIELDS));
    MailAccountStored a;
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
    a.signature = VONE_TRY(text_or(reader, "signature", {}));
    a.signature_html = VONE_TRY(text_or(reader, "signatureHtml", {}));
    a.reply_to = VONE_TRY(text_or(reader, "replyTo", {}));
    a.password_enc = VONE_TRY(text_or(reader, "password_enc", {}));
    a.created_at = VONE_TRY(text_or(reader, "created_at", {}));
    return a;
}

Result<MailAccountInput> decode_mail_account_input(Json const& value)
{
    RecordReader const reader(value, "MailAccountInput",
        { "id", "name", "email", "provider", "authType", "imapHost", "imapPort", "imapSecure", "smtpHost", "smtpPort",
            "smtpSecure", "signature", "signatureHtml", "replyTo", "password" });
    VONE_TRY_VOID(reader.check_form(LEADING_FIELDS));
    MailAccountInput a;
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

} // namespace vone::mail
