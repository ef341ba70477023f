/*
 * Lists the newest messages of one IMAP folder, falling back to the cached listing.
 * mail_fetch_list loads the account and quotes the folder name. fetch_from_server then connects,
 * SELECTs the folder, reads the message count with exists_count, picks sequence numbers with
 * newest_range and FETCHes them. Each reply item becomes a record through list_record and
 * mail_parse_message. A successful list replaces the cache; a failed one is answered from the
 * cache only when may_use_cache allows it.
 */
#include "message_list.h"

#include "ascii_text.h"
#include "imap_session.h"
#include "mail_accounts.h"
#include "message_cache.h"
#include "message_parse.h"
#include "texts.h"
#include "white_space.h"

#include "core/text_encoding.h"

#include <algorithm>

namespace vone::mail {

namespace {

constexpr std::uint64_t MAX_LISTED = 50;

// An unsigned decimal number with one optional leading "+", within 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view word)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    // More than ten digits cannot fit in 32 bits; up to ten are summed in 64 bits and then
    // checked, so "4294967295" reads and "4294967296" is refused.
    if (word.empty() || word.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char const c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The second white-space-separated word of a text.
std::string_view second_word(std::string_view text)
{
    std::size_t pos = 0;
    auto skip = [&](bool white) {
        while (pos < text.size()) {
            auto const length = white_space_length(text.substr(pos));
            if ((length > 0) != white)
                break;
            // A white-space run may span several bytes, so it advances by its length; any other
            // byte advances by one.
            pos += length > 0 ? length : 1;
        }
    };
    // Skips leading white space, the first word and the white space after it; e.g. "* 12 EXISTS"
    // gives "12".
    skip(true);
    skip(false);
    skip(true);
    auto const start = pos;
    skip(false);
    return text.substr(start, pos - start);
}

std::optional<std::uint32_t> item_uid(std::string_view text)
{
    // Upper-casing ASCII keeps byte offsets, so the digits are read from the original text at the
    // position found; e.g. "1 FETCH (uid 42 FLAGS ...)" gives 42.
    auto const at = ascii_upper(text).find("UID ");
    if (at == std::string::npos)
        return std::nullopt;
    auto const digits_start = at + 4;
    auto digits_end = digits_start;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9')
        ++digits_end;
    if (digits_end == digits_start)
        return std::nullopt;
    return parse_u32(text.substr(digits_start, digits_end - digits_start));
}

// Literals are searched in reply order and the first one whose key contains any of the keys wins;
// the pointer refers into item and lives as long as it does.
std::string const* first_literal(ImapReplyItem const& item, std::initializer_list<std::string_view> keys)
{
    for (auto const& literal : item.literals) {
        for (auto const key : keys) {
            if (contains(literal.key, key))
                return &literal.bytes;
        }
    }
    return nullptr;
}

// The header, an empty line, and the start of the body text. A server's header normally ends with its
// own empty line, so the body then begins with one more.
std::string preview_message(std::string_view header, std::string_view body)
{
    std::string message(header);
    // A header cut off without its final line end gets one, so the added CR LF always forms an
    // empty line.
    if (header.empty() || header.back() != '\n')
        message += "\r\n";
    message += "\r\n";
    message.append(body);
    return message;
}

// Folder names go between double quotes; a line break would end the command and start another, so
// a name holding one is refused before anything is sent.
Result<std::string> quoted_folder(std::string_view folder)
{
    if (has_line_break(folder))
        return Error { std::string(texts::INVALID_FOLDER_NAME) };
    return "\"" + imap_escape(folder) + "\"";
}

Result<std::vector<MailMessageDto>> fetch_from_server(LoadedMailAccount const& loaded, std::string const& quoted,
    std::string_view folder, std::uint64_t limit, core::SystemTime now)
{
    auto const& account = loaded.account;
    auto session = VONE_TRY(imap_connect(account.imap_host, account.imap_port, account.imap_secure, account.email,
        loaded.password, account.auth_type));
    auto const selected = VONE_TRY(imap_command(session, "SELECT " + quoted));
    auto const count = exists_count(selected.items);
    std::vector<MailMessageDto> messages;
    // An empty folder is not fetched: newest_range(0, limit) would give first 1 and last 0.
    if (count == 0) {
        imap_logout(std::move(session));
        return messages;
    }
    auto const range = newest_range(count, limit);
    auto const numbers = std::to_string(range.first) + ":" + std::to_string(range.last);
    auto fetched = imap_command(session,
        "FETCH " + numbers + " (UID FLAGS BODYSTRUCTURE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.3072>)");
    // Some servers refuse the body structure or the partial text: the headers alone still list.
    if (!fetched)
        fetched = imap_command(session, "FETCH " + numbers + " (UID FLAGS BODY.PEEK[HEADER])");
    if (!fetched)
        return std::move(fetched).error();
    for (auto const& item : fetched->items) {
        // Items without a readable UID are dropped from the list.
        if (auto record = list_record(item, folder, now))
            messages.push_back(std::move(*record));
    }
    // When the server answers in ascending sequence order, reversing puts the highest numbers, the
    // newest, first.
    std::reverse(messages.begin(), messages.end());
    imap_logout(std::move(session));
    return messages;
}

} // namespace

std::uint32_t exists_count(std::vector<ImapReplyItem> const& items)
{
    std::uint32_t count = 0;
    for (auto const& item : items) {
        // Any line holding " EXISTS" counts and a later one overrides an earlier, so "* 3 EXISTS"
        // then "* 4 EXISTS" gives 4; a line whose second word is not a number leaves the count as
        // it was.
        if (!contains(ascii_upper(item.text), " EXISTS"))
            continue;
        if (auto const number = parse_u32(second_word(item.text)))
            count = *number;
    }
    return count;
}

SequenceRange newest_range(std::uint32_t count, std::uint64_t limit)
{
    // The limit is held to 1..50 first, so 0 still lists one message. The subtraction is signed
    // 64-bit: count 120 and limit 20 give 101:120, while count 5 and limit 20 give 5 - 19, which
    // is negative, so first becomes 1.
    auto const wanted = static_cast<std::int64_t>(std::clamp<std::uint64_t>(limit, 1, MAX_LISTED));
    auto const first = std::max<std::int64_t>(static_cast<std::int64_t>(count) - (wanted - 1), 1);
    return { static_cast<std::uint32_t>(first), count };
}

std::optional<MailMessageDto> list_record(ImapReplyItem const& item, std::string_view folder, core::SystemTime now)
{
    auto const uid = item_uid(item.text);
    if (!uid)
        return std::nullopt;
    auto const upper = ascii_upper(item.text);
    // Both the BODY[HEADER] and RFC822.HEADER names are accepted; a missing literal gives an empty
    // view, so a reply without a body still parses.
    auto const* header = first_literal(item, { "BODY[HEADER", "RFC822.HEADER" });
    auto const* body = first_literal(item, { "BODY[TEXT" });
    std::string_view const header_bytes = header ? std::string_view(*header) : std::string_view();
    std::string_view const body_bytes = body ? std::string_view(*body) : std::string_view();
    auto record = mail_parse_message(preview_message(header_bytes, body_bytes), folder, *uid, ParseMode::List, now);
    // mail_parse_message always reports seen and not flagged; the FETCH flags replace both values
    // here.
    record.seen = contains(upper, "\\SEEN");
    record.flagged = contains(upper, "\\FLAGGED");
    // The body structure names a quoted "ATTACHMENT" disposition; without one, a mixed message is
    // taken to carry attachments; the preview decides the rest.
    if (contains(upper, "\"ATTACHMENT\"")
        || contains(ascii_lower(core::to_lossy_utf8(header_bytes)), "multipart/mixed"))
        record.has_attachments = true;
    return record;
}

// Decides by case-sensitive search for three fragments in the error text; any other error, such as
// a network or server one, allows the cache.
bool may_use_cache(std::string_view error)
{
    return !contains(error, "Mot de passe") && !contains(error, "refusé") && !contains(error, "OAuth2");
}

Result<std::vector<MailMessageDto>> mail_fetch_list(std::string_view account_id, std::string_view folder,
    std::uint64_t limit, core::SystemTime now)
{
    auto const cache_path = message_cache_path(account_id, folder);
    auto const loaded = VONE_TRY(mail_load_account(account_id));
    // Errors from loading the account or quoting the folder return here and never reach the cache.
    auto const quoted = VONE_TRY(quoted_folder(folder));
    auto listed = fetch_from_server(loaded, quoted, folder, limit, now);
    // Each successful listing replaces the cache, an empty list from an empty folder included.
    if (listed) {
        write_message_cache(cache_path, *listed);
        return listed;
    }
    if (!may_use_cache(listed.error().text))
        return listed;
    // A missing or undecodable cache file leaves the server's error as the answer.
    if (auto cached = read_message_cache(cache_path))
        return cached;
    return listed;
}

} // namespace vone::mail
