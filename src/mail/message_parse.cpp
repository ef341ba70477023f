/*
 * Builds the displayed record of one message from the structure parse_mime_message returns.
 * mail_parse_message fills the addresses, subject and date, and derives the plain text and HTML
 * bodies each from the other when one is missing. sort_attachments then leaves out or embeds
 * inline pictures and counts the rest. List mode keeps only the attachment flag and the snippet,
 * while Full mode also keeps both bodies and the listed attachments. Bytes the MIME parser rejects
 * yield placeholder_record.
 */
#include "message_parse.h"

#include "ascii_text.h"
#include "mail_text.h"
#include "texts.h"
#include "white_space.h"

#include "core/base64.h"
#include "core/text_encoding.h"

#include <cstdio>
#include <cstdlib>

namespace vone::mail {

namespace {

constexpr std::size_t SNIPPET_CHARS = 140;

std::string sender_text(std::vector<MimeAddress> const& from)
{
    // Only the first From mailbox counts; a missing From, or a first mailbox without an address,
    // shows the unknown-sender text.
    if (from.empty() || from.front().email.empty())
        return std::string(texts::UNKNOWN_SENDER);
    auto const& first = from.front();
    if (first.name.empty())
        return first.email;
    return first.name + " <" + first.email + ">";
}

// Recipients are shown by their addresses alone.
std::string recipients_text(std::vector<MimeAddress> const& addresses)
{
    std::string out;
    for (auto const& address : addresses) {
        // Mailboxes without an address are skipped, so no empty entry or stray comma appears; a@x,
        // an empty one and b@y give "a@x, b@y".
        if (address.email.empty())
            continue;
        if (!out.empty())
            out += ", ";
        out += address.email;
    }
    return out;
}

void replace_no_break_spaces(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // 0xC2 0xA0 is U+00A0 in UTF-8; each pair becomes one ASCII space, so later white-space
        // handling sees an ordinary space.
        if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

std::string attachment_content_type(MimeAttachmentPart const& part)
{
    // A part with no Content-Type header gets application/octet-stream whatever type the parser
    // reports for it; an empty subtype also becomes octet-stream.
    if (!part.has_content_type)
        return "application/octet-stream";
    return part.media_type + "/" + (part.media_subtype.empty() ? std::string("octet-stream") : part.media_subtype);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// An RFC 2045 token: printable ASCII without space and without the special characters of the header
// grammar. Only such a type may be written into the HTML as part of a data URL.
bool is_mime_token(std::string_view text)
{
    if (text.empty())
        return false;
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

bool is_token_type(std::string_view content_type)
{
    auto const slash = content_type.find('/');
    return slash != std::string_view::npos && is_mime_token(content_type.substr(0, slash))
        && is_mime_token(content_type.substr(slash + 1));
}

// The Content-ID as the HTML names it: trimmed, without its angle brackets.
std::string bare_content_id(std::string_view raw)
{
    auto id = trim_white_space(raw);
    std::size_t begin = 0;
    // Repeated brackets go too: " <<logo@x>> " gives "logo@x".
    while (begin < id.size() && id[begin] == '<')
        ++begin;
    std::size_t end = id.size();
    while (end > begin && id[end - 1] == '>')
        --end;
    return id.substr(begin, end - begin);
}

// Replaces each "cid:{id}" reference of the HTML, in any letter case, by the data URL. A reference
// counts only where it ends: before a space, a quote, ")" or ">", or at the end of the HTML, so that
// "cid:logo10" is not taken for "cid:logo1". Returns nothing when no reference was replaced.
std::optional<std::string> inline_reference(std::string const& html, std::string_view content_id,
    std::string const& data_url)
{
    auto const lowered_html = ascii_lower(html);
    auto const reference = ascii_lower("cid:" + std::string(content_id));
    std::string out;
    std::size_t copied = 0;
    bool replaced = false;
    // Matching runs on a lower-cased copy of the same length, while the bytes are copied from the
    // original HTML, so everything outside the references keeps its case.
    for (auto at = lowered_html.find(reference); at != std::string::npos;) {
        auto const after = at + reference.size();
        bool const ends = after == html.size() || std::string_view(" \"')>").find(html[after]) != std::string_view::npos;
        if (ends) {
            out.append(html, copied, at - copied);
            out += data_url;
            copied = after;
            replaced = true;
            at = lowered_html.find(reference, after);
        } else {
            // Resuming four bytes on, just past "cid:", misses nothing, since no other reference
            // can begin inside those bytes.
            at = lowered_html.find(reference, at + 4);
        }
    }
    if (!replaced)
        return std::nullopt;
    out.append(html, copied);
    return out;
}

MailAttachmentDto listed_attachment(MimeAttachmentPart const& part, std::size_t idx, std::string content_type)
{
    MailAttachmentDto attachment;
    attachment.idx = idx;
    attachment.filename = part.filename.value_or(std::string(texts::UNNAMED_ATTACHMENT));
    attachment.content_type = std::move(content_type);
    attachment.size = part.contents.size();
    attachment.content_base64 = core::base64_encode(part.contents);
    return attachment;
}

struct AttachmentOutcome {
    bool counted = false;
    std::vector<MailAttachmentDto> listed;
};

// Sorts the attachment parts into inline pictures (left out) and attachments (counted, and listed in
// full mode). Pictures referenced by the HTML are embedded into it as data URLs.
AttachmentOutcome sort_attachments(std::vector<MimeAttachmentPart> const& parts, ParseMode mode, std::string& html)
{
    AttachmentOutcome outcome;
    // Embedding needs both Full mode and a non-empty HTML body; otherwise inline pictures are only
    // left out.
    bool const embeds = mode == ParseMode::Full && !html.empty();
    for (std::size_t idx = 0; idx < parts.size(); ++idx) {
        auto const& part = parts[idx];
        auto content_type = attachment_content_type(part);
        if (!embeds) {
            // Without embedding, an image part with a Content-ID and no file name counts as an
            // inline picture and is neither counted nor listed.
            bool const inline_picture = part.content_id && starts_with(content_type, "image/") && !part.filename;
            if (inline_picture)
                continue;
        } else if (part.content_id) {
            auto const content_id = bare_content_id(*part.content_id);
            // Only a non-empty id and a type made of tokens go into a data URL; otherwise, or when
            // the HTML never references the id, the part falls through and counts as an
            // attachment.
            if (!content_id.empty() && is_token_type(content_type)) {
                auto const data_url = "data:" + content_type + ";base64," + core::base64_encode(part.contents);
                if (auto embedded = inline_reference(html, content_id, data_url)) {
                    html = std::move(*embedded);
                    continue;
                }
            }
        }
        // idx keeps the part's position among all attachment parts, so pictures that were left out
        // or embedded leave gaps in the listed numbering.
        outcome.counted = true;
        if (mode == ParseMode::Full)
            outcome.listed.push_back(listed_attachment(part, idx, std::move(content_type)));
    }
    return outcome;
}

MailMessageDto placeholder_record(std::string_view bytes, ParseMode mode, core::SystemTime now)
{
    MailMessageDto record;
    record.from = texts::UNKNOWN_SENDER;
    record.subject = texts::UNREADABLE_MESSAGE;
    // With no date, message_date_text gives now as RFC 3339 UTC.
    record.date = message_date_text(std::nullopt, now);
    if (mode == ParseMode::Full)
        record.text = core::to_lossy_utf8(bytes);
    return record;
}

} // namespace

std::string message_date_text(std::optional<MimeDate> const& date, core::SystemTime now)
{
    if (!date)
        return core::rfc3339_utc(now);
    char text[48];
    // The offset is written as a sign with hours and minutes of its absolute value: -330 minutes
    // gives "-05:30", so 14:22:10 on 2024-03-05 reads "2024-03-05T14:22:10-05:30".
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date->year, date->month, date->day,
        date->hour, date->minute, date->second);
    if (date->offset_minutes == 0) {
        std::snprintf(text + length, sizeof text - length, "Z");
    } else {
        int const offset = std::abs(date->offset_minutes);
        std::snprintf(text + length, sizeof text - length, "%c%02d:%02d", date->offset_minutes < 0 ? '-' : '+',
            offset / 60, offset % 60);
    }
    return text;
}

std::string message_snippet(std::string_view text) { return collapsed_prefix(text, SNIPPET_CHARS); }

MailMessageDto mail_parse_message(std::string_view bytes, std::string_view folder, std::uint32_t uid, ParseMode mode,
    core::SystemTime now)
{
    auto const parsed = parse_mime_message(bytes);
    // The placeholder already holds the sender, subject and date; uid, folder and the default
    // flags are then set on either record.
    MailMessageDto record = parsed ? MailMessageDto {} : placeholder_record(bytes, mode, now);
    record.uid = uid;
    record.folder = std::string(folder);
    record.seen = true;
    record.flagged = false;
    if (!parsed)
        return record;

    record.from = sender_text(parsed->from);
    record.to = recipients_text(parsed->to);
    record.cc = recipients_text(parsed->cc);
    record.subject = parsed->subject.value_or(std::string(texts::NO_SUBJECT));
    record.date = message_date_text(parsed->date, now);

    // A message with one kind of body shows it both ways, through the two renderings.
    std::string text;
    if (parsed->text_body)
        text = *parsed->text_body;
    else if (parsed->html_body)
        text = html_to_plain_text(*parsed->html_body);
    replace_no_break_spaces(text);
    std::string html;
    if (parsed->html_body)
        html = *parsed->html_body;
    else if (parsed->text_body)
        html = plain_text_to_html(*parsed->text_body);
    // A text body holding only white space, beside an HTML body with content, is replaced by the
    // text rendering of that HTML.
    if (trim_white_space(text).empty() && !trim_white_space(html).empty())
        text = html_to_plain_text(html);

    // Runs after the HTML is final, so embedding edits the HTML that Full mode returns; in List
    // mode html is dropped afterwards.
    auto attachments = sort_attachments(parsed->attachments, mode, html);
    record.has_attachments = attachments.counted;
    // The snippet is taken in both modes, from the text after its no-break spaces became spaces.
    record.snippet = message_snippet(text);
    if (mode == ParseMode::Full) {
        record.html = std::move(html);
        record.text = std::move(text);
        record.attachments = std::move(attachments.listed);
    }
    return record;
}

} // namespace vone::mail
