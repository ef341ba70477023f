/*
 * Turns a page's send request into an outgoing message and submits it, and tests an account's
 * servers before saving. decode_send_mail_payload reads the request. mail_send_message loads the
 * stored account and passes it with the payload to compose, then builds the bytes with
 * build_message and hands them to smtp_send through the account's transport. compose parses the
 * sender and recipients with strict or lenient rules per field, adds headers and reads the
 * attachment files. mail_test_account logs in over IMAP, then opens an SMTP session with the
 * entered settings, using the stored password only while the hosts match the saved ones.
 */
#include "mail_sending.h"

#include "imap_session.h"
#include "mail_accounts.h"
#include "mailbox.h"
#include "message_builder.h"
#include "smtp_client.h"
#include "white_space.h"

#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <optional>

namespace vone::mail {

namespace {

using core::Json;
using core::RecordReader;

// These are user-facing messages whose {} places vone::fill fills in order. For example,
// INVALID_RECIPIENT takes the piece first, then the parser's error.
constexpr std::string_view INVALID_SENDER = "Adresse expéditeur invalide : {}";
constexpr std::string_view INVALID_RECIPIENT = "Adresse destinataire invalide ({}) : {}";
constexpr std::string_view NO_RECIPIENT = "Veuillez indiquer au moins un destinataire valide.";
constexpr std::string_view SEND_FAILED = "Erreur lors de l’envoi du message : {}";
constexpr std::string_view OUTGOING_REFUSED = "Réception OK, mais serveur d’envoi refusé : {}";
constexpr std::string_view PASSWORD_FOR_OTHER_SERVERS
    = "Saisissez le mot de passe : le mot de passe enregistré n’est envoyé qu’aux serveurs enregistrés.";
constexpr std::string_view UNNAMED_FILE = "fichier";

// The payload has eleven fields. The array form must reach the ninth, text, because to, subject
// and text are required.
constexpr std::size_t PAYLOAD_FIELDS = 11;
constexpr std::size_t PAYLOAD_REQUIRED_FIELDS = 9;

// Absence gives fallback. A present member of any kind goes to decode, which decides what it
// accepts.
template <typename T, typename Decode>
Result<T> member_or(RecordReader const& reader, std::string_view field, T fallback, Decode decode)
{
    auto const* member = reader.find(field);
    if (!member)
        return fallback;
    return decode(*member);
}

Result<std::string> text_or_empty(RecordReader const& reader, std::string_view field)
{
    return member_or<std::string>(reader, field, {}, core::decode_text);
}

// The pieces of a recipient field: cut at "," and ";", trimmed, empty ones dropped.
std::vector<std::string> recipient_pieces(std::string_view field)
{
    std::vector<std::string> pieces;
    std::size_t at = 0;
    // Runs while at <= size so that the text after the last separator is read. Example: "a, ;b"
    // gives "a", then an empty piece that is dropped, then "b", and at reaches 6 to stop. An empty
    // field gives no pieces.
    while (at <= field.size()) {
        auto const end = std::min(field.find_first_of(",;", at), field.size());
        auto piece = trim_white_space(field.substr(at, end - at));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        at = end + 1;
    }
    return pieces;
}

// Every piece that reads as a mailbox; the others are left out.
std::vector<Mailbox> lenient_mailboxes(std::string_view field)
{
    std::vector<Mailbox> out;
    for (auto const& piece : recipient_pieces(field)) {
        // A piece that fails parse_mailbox is dropped without error, so cc and bcc never stop a
        // send.
        if (auto mailbox = parse_mailbox(piece))
            out.push_back(std::move(mailbox).value());
    }
    return out;
}

// The last component of a path when it is a plain name in UTF-8, else "fichier".
std::string attachment_name(std::string_view path)
{
    // Only '/' separates components. Example: "/tmp/report.pdf" gives "report.pdf", while "/tmp/"
    // leaves an empty name and so takes the fallback.
    auto const slash = path.rfind('/');
    auto const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || !core::is_valid_utf8(name))
        return std::string(UNNAMED_FILE);
    return std::string(name);
}

// Lowers only A to Z, so bytes outside ASCII must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

Result<OutgoingMessage> compose(MailAccountStored const& account, SendMailPayload const& payload)
{
    OutgoingMessage message;
    auto const sender_text = account_sender_text(account);
    auto const override_text = trim_white_space(payload.from_override);
    // An override made only of white space counts as no override, and the account's own sender
    // text is used.
    auto from = parse_mailbox(override_text.empty() ? sender_text : override_text);
    if (!from)
        return Error { vone::fill(INVALID_SENDER, from.error().text) };
    message.from = std::move(from).value();
    message.subject = payload.subject;
    // With an override, the account's own mailbox becomes the Sender when it parses. Without one,
    // no Sender is set.
    if (!override_text.empty()) {
        if (auto sender = parse_mailbox(sender_text))
            message.sender = std::move(sender).value();
    }
    for (auto const& piece : recipient_pieces(payload.to)) {
        auto mailbox = parse_mailbox(piece);
        if (!mailbox)
            return Error { vone::fill(INVALID_RECIPIENT, piece, mailbox.error().text) };
        message.to.push_back(std::move(mailbox).value());
    }
    // A To field made only of separators or white space leaves no pieces and lands here.
    if (message.to.empty())
        return Error { std::string(NO_RECIPIENT) };
    message.cc = lenient_mailboxes(payload.cc);
    message.bcc = lenient_mailboxes(payload.bcc);

    // The payload's reply-to wins over the account's. One that does not parse is left out without
    // error.
    auto reply_to = trim_white_space(payload.reply_to);
    if (reply_to.empty())
        reply_to = trim_white_space(account.reply_to);
    if (!reply_to.empty()) {
        if (auto mailbox = parse_mailbox(reply_to))
            message.reply_to = std::move(mailbox).value();
    }
    // Only the exact texts "high" and "low" add an Importance header; any other priority adds
    // none.
    if (payload.priority == "high")
        message.extra_headers.emplace_back("Importance", "High");
    else if (payload.priority == "low")
        message.extra_headers.emplace_back("Importance", "Low");
    // The receipt request names the From mailbox, which is the override when one was given.
    if (payload.request_read_receipt)
        message.extra_headers.emplace_back("Disposition-Notification-To", mailbox_header_value(message.from));

    message.text = payload.text;
    // The text is copied as it is, while the HTML is kept only when it holds more than white
    // space.
    if (!trim_white_space(payload.html).empty())
        message.html = payload.html;
    // mixed is set from whether any path was listed. Each file is read whole, and one that cannot
    // be read is left out.
    message.mixed = !payload.attachment_paths.empty();
    for (auto const& path : payload.attachment_paths) {
        if (auto contents = sys::read_file(path))
            message.attachments.push_back({ attachment_name(path), std::move(contents).value() });
    }
    return message;
}

} // namespace

Result<SendMailPayload> decode_send_mail_payload(Json const& value)
{
    RecordReader const reader(value, "SendMailPayload",
        { "to", "cc", "bcc", "replyTo", "fromOverride", "priority", "requestReadReceipt", "subject", "text", "html",
            "attachmentPaths" });
    // The form check runs first, then the upper bound. An array of 12 values fails with "invalid
    // length 12, expected 11 elements in sequence".
    VONE_TRY_VOID(reader.check_form(PAYLOAD_REQUIRED_FIELDS));
    if (value.is_array() && value.size() > PAYLOAD_FIELDS)
        return Error { vone::fill("invalid length {}, expected {} elements in sequence", value.size(), PAYLOAD_FIELDS) };
    SendMailPayload p;
    // to, subject and text are required. The other fields default to empty text, false or no
    // paths.
    p.to = VONE_TRY(reader.text("to"));
    p.cc = VONE_TRY(text_or_empty(reader, "cc"));
    p.bcc = VONE_TRY(text_or_empty(reader, "bcc"));
    p.reply_to = VONE_TRY(text_or_empty(reader, "replyTo"));
    p.from_override = VONE_TRY(text_or_empty(reader, "fromOverride"));
    p.priority = VONE_TRY(text_or_empty(reader, "priority"));
    p.request_read_receipt = VONE_TRY(member_or<bool>(reader, "requestReadReceipt", false, core::decode_bool));
    p.subject = VONE_TRY(reader.text("subject"));
    p.text = VONE_TRY(reader.text("text"));
    p.html = VONE_TRY(text_or_empty(reader, "html"));
    p.attachment_paths
        = VONE_TRY(member_or<std::vector<std::string>>(reader, "attachmentPaths", {}, core::decode_text_list));
    return p;
}

std::string account_sender_text(MailAccountStored const& account)
{
    if (account.name.empty() || ascii_equal_ignoring_case(account.name, account.email))
        return account.email;
    return quote_display_name(account.name) + " <" + account.email + ">";
}

Result<std::string> mail_send_message(std::string_view account_id, SendMailPayload const& payload,
    std::chrono::system_clock::time_point now)
{
    // The steps run in this order, and the first failure ends the send. Only an smtp_send error is
    // reworded with SEND_FAILED; the others pass up unchanged.
    auto const loaded = VONE_TRY(mail_load_account(account_id));
    auto const& account = loaded.account;
    auto const message = VONE_TRY(compose(account, payload));
    // now and a fresh random left part feed build_message, which returns the envelope and bytes
    // handed to smtp_send.
    auto const built = VONE_TRY(build_message(message, now, random_message_id_left()));
    auto const transport = VONE_TRY(smtp_transport(
        account.smtp_host, account.smtp_port, account.smtp_secure, account.email, loaded.password, account.auth_type));
    if (auto sent = smtp_send(transport, built.envelope, built.bytes); !sent)
        return Error { vone::fill(SEND_FAILED, sent.error().text) };
    return std::string("sent");
}

Result<void> mail_test_account(MailAccountInput const& input)
{
    std::string password = input.password;
    // The stored password is looked up only when none was typed and the input names an account. If
    // that account cannot be loaded, the test goes on with the empty password.
    if (password.empty() && !input.id.empty()) {
        if (auto loaded = mail_load_account(input.id)) {
            // The stored password goes only to the servers it was saved for: the page could
            // otherwise hand it to any host it names.
            auto const& stored = loaded->account;
            // Host names are compared after trimming white space, and must otherwise match
            // exactly.
            bool const same_servers = trim_white_space(input.imap_host) == trim_white_space(stored.imap_host)
                && trim_white_space(input.smtp_host) == trim_white_space(stored.smtp_host);
            if (!same_servers)
                return Error { std::string(PASSWORD_FOR_OTHER_SERVERS) };
            password = std::move(loaded->password);
        }
    }
    auto session = VONE_TRY(imap_connect(
        input.imap_host, input.imap_port, input.imap_secure, input.email, password, input.auth_type));
    // The IMAP session serves only as a login check and is closed before SMTP is tried, so any
    // SMTP failure comes after a successful IMAP login.
    imap_logout(std::move(session));
    auto const transport = VONE_TRY(smtp_transport(
        input.smtp_host, input.smtp_port, input.smtp_secure, input.email, password, input.auth_type));
    // Errors from smtp_transport pass up unchanged; only the connection test's error is reworded
    // with OUTGOING_REFUSED.
    if (auto tested = smtp_test_connection(transport); !tested)
        return Error { vone::fill(OUTGOING_REFUSED, tested.error().text) };
    return {};
}

} // namespace vone::mail
