/*
 * Turns the lines of an IMAP LIST reply into the folders the pages show. parse_list_line pulls the
 * attributes and the raw mailbox path out of one item. classify_folder decodes the modified UTF-7
 * path, drops unselectable mailboxes and gives known roles a French label. folders_from_list sorts
 * the result by role rank, then by lower-cased label. mail_list_folders runs all of this for one
 * account through a single session opened and logged out around one LIST command, and
 * encode_modified_utf7 goes the other way for names the user types.
 */
#include "mail_folders.h"

#include "ascii_text.h"
#include "mail_accounts.h"
#include "white_space.h"

#include "core/base64.h"
#include "core/c_handle.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <glib.h>

namespace vone::mail {

namespace {

using GCharPtr = CHandle<gchar, g_free>;

// Skips only ASCII white space at the front and leaves the end untouched.
std::string_view trim_leading_ascii(std::string_view text)
{
    while (!text.empty() && is_ascii_space(text.front()))
        text.remove_prefix(1);
    return text;
}

// The position of the double quote that closes a quoted string opening at text[0], a backslash
// escaping the character after it; npos when it is not closed.
std::size_t closing_quote(std::string_view text)
{
    // Example: for "a\"b" the backslash at 2 skips the escaped quote at 3, and the result is 5. A
    // backslash as the last character steps past the end, which gives npos.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}


// Strict UTF-16: an unpaired surrogate is a failure.
std::optional<std::string> decode_utf16(std::vector<std::uint16_t> const& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t const unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate at the end, or one followed by anything but a low surrogate, fails
            // the whole run.
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            char32_t const low = units[++i];
            // Example: the units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as four UTF-8 bytes.
            core::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate with no high surrogate before it.
            return std::nullopt;
        } else {
            core::append_utf8(out, unit);
        }
    }
    return out;
}

// One base64 run of modified UTF-7 (between "&" and "-"), decoded.
std::optional<std::string> decode_utf7_run(std::string_view run)
{
    std::string base64(run);
    // Modified UTF-7 uses ',' where base64 uses '/' and omits the '=' padding, so both are
    // restored here: a run of 3 characters gets one '=' to make 4.
    std::replace(base64.begin(), base64.end(), ',', '/');
    while (base64.size() % 4 != 0)
        base64 += '=';
    auto bytes = core::base64_decode(base64);
    if (!bytes)
        return std::nullopt;
    // utf16be_units drops an odd trailing byte, and strict UTF-16 decoding then decides.
    return decode_utf16(utf16be_units(*bytes));
}

// The code points of valid UTF-8; nothing for invalid text.
std::optional<std::u32string> utf8_code_points(std::string_view text)
{
    // Validity is checked first, so the sequence lengths taken from each lead byte below never run
    // past the end.
    if (!core::is_valid_utf8(text))
        return std::nullopt;
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto const b0 = static_cast<unsigned char>(text[i]);
        // Example: the bytes C3 A9 give length 2 and the code point (0x03 << 6) | 0x29 = 0xE9.
        int const length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string unicode_lower(std::string_view text)
{
    // g_utf8_strdown applies the full Unicode lower-case mapping. When it returns null, the text
    // is kept as it stands.
    GCharPtr const lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
    return lower ? std::string(lower.get()) : std::string(text);
}

std::string last_segment(std::string_view name)
{
    // The label is the part after the last '.' or '/', whichever delimiter the server uses.
    // Example: INBOX.Archives gives Archives.
    auto const at = name.find_last_of("./");
    return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

bool ends_with_segment(std::string_view lower, std::string_view word)
{
    // Matches the word only as a whole final segment under either delimiter, so inbox/sent matches
    // sent but mysent does not.
    return lower.ends_with(std::string("/") + std::string(word)) || lower.ends_with(std::string(".") + std::string(word));
}

} // namespace

std::optional<ListedMailbox> parse_list_line(ImapReplyItem const& item)
{
    // Line ends are stripped first, so a trailing CRLF cannot become part of an unquoted name.
    auto const text = strip_line_end(item.text);
    if (text.empty())
        return std::nullopt;
    // Only the first six characters are compared, after upper-casing, so "* list" and "* lsub" are
    // accepted too.
    auto const head = ascii_upper(text.substr(0, 6));
    if (head != "* LIST" && head != "* LSUB")
        return std::nullopt;
    auto const open = text.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    auto const close = text.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    ListedMailbox mailbox;
    // The attributes are kept as one upper-cased string, which makes the later contains checks
    // case-insensitive.
    mailbox.attributes = ascii_upper(text.substr(open + 1, close - open - 1));

    // What follows the attributes is the hierarchy delimiter, quoted or bare such as NIL, and then
    // the name; the delimiter is skipped. Example: ' "/" INBOX' leaves name_part at INBOX. If the
    // quote is unclosed, name_part stays at the whole rest.
    auto rest = trim_leading_ascii(text.substr(close + 1));
    std::string_view name_part = rest;
    if (!rest.empty() && rest.front() == '"') {
        if (auto const end = closing_quote(rest); end != std::string_view::npos)
            name_part = trim_leading_ascii(rest.substr(end + 1));
    } else {
        // A bare delimiter ends at the first space. With no space, name_part stays at the whole
        // rest.
        auto const space = std::find_if(rest.begin(), rest.end(), is_ascii_space);
        if (space != rest.end())
            name_part = trim_leading_ascii(rest.substr(static_cast<std::size_t>(space - rest.begin())));
    }

    // A name sent as a literal shows up as {n}, with its bytes in the item's literals. The last
    // literal is taken and converted through to_lossy_utf8.
    if (!item.literals.empty() && name_part.starts_with('{')) {
        mailbox.path = core::to_lossy_utf8(item.literals.back().bytes);
    } else {
        auto const trimmed = trim_white_space(name_part);
        std::string_view name = trimmed;
        if (name.starts_with('"')) {
            auto const end = closing_quote(name);
            // An unclosed quote takes everything after it, and escapes are then removed.
            mailbox.path = imap_unescape(name.substr(1, end == std::string_view::npos ? name.size() - 1 : end - 1));
        } else {
            mailbox.path = std::string(name);
        }
    }
    // An empty path drops the line, just as any earlier failure does.
    if (mailbox.path.empty())
        return std::nullopt;
    return mailbox;
}

std::string imap_unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone trailing backslash is dropped. Example: a\"b becomes a"b.
        if (text[i] == '\\') {
            if (++i == text.size())
                break;
        }
        out += text[i];
    }
    return out;
}

std::vector<std::uint16_t> utf16be_units(std::string_view bytes)
{
    std::vector<std::uint16_t> units;
    units.reserve(bytes.size() / 2);
    // The loop stops before a lone last byte, so an odd length never reads past the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8)
            | static_cast<unsigned char>(bytes[i + 1])));
    return units;
}

std::string decode_modified_utf7(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] != '&') {
            out += name[i++];
            continue;
        }
        // "&-" stands for a literal "&".
        if (i + 1 < name.size() && name[i + 1] == '-') {
            out += '&';
            i += 2;
            continue;
        }
        // With no closing '-', or when the run fails strict decoding, only the '&' is copied and
        // scanning resumes after it, so the rest of the run is copied byte for byte.
        auto const dash = name.find('-', i + 1);
        if (dash != std::string_view::npos) {
            if (auto decoded = decode_utf7_run(name.substr(i + 1, dash - i - 1))) {
                out += *decoded;
                i = dash + 1;
                continue;
            }
        }
        out += '&';
        ++i;
    }
    return out;
}

std::optional<std::string> encode_modified_utf7(std::string_view name)
{
    // Invalid UTF-8 refuses the whole name.
    auto const points = utf8_code_points(name);
    if (!points)
        return std::nullopt;
    std::string out;
    std::string pending; // UTF-16BE bytes of the current run
    // Each non-ASCII run becomes '&', then its UTF-16BE bytes in base64 with the '=' padding
    // dropped and ',' for '/', then '-'. Example: U+00E9 alone gives the two bytes 00 E9, which
    // are three base64 characters once the '=' is dropped.
    auto flush = [&] {
        if (pending.empty())
            return;
        auto encoded = core::base64_encode(pending);
        while (!encoded.empty() && encoded.back() == '=')
            encoded.pop_back();
        std::replace(encoded.begin(), encoded.end(), '/', ',');
        out += '&';
        out += encoded;
        out += '-';
        pending.clear();
    };
    auto push_unit = [&](char32_t unit) {
        pending += static_cast<char>(unit >> 8);
        pending += static_cast<char>(unit & 0xFF);
    };
    for (char32_t c : *points) {
        // Printable ASCII ends the current run and is copied as is, except that '&' is written as
        // "&-".
        if (c >= 0x20 && c <= 0x7E) {
            flush();
            out += c == '&' ? std::string("&-") : std::string(1, static_cast<char>(c));
        } else if (c >= 0x10000) {
            // Code points above the BMP go out as a surrogate pair. Example: 0x1F600 gives 0xD83D,
            // then 0xDE00.
            push_unit(0xD800 + ((c - 0x10000) >> 10));
            push_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            push_unit(c);
        }
    }
    // This final flush closes a run that reaches the end of the name.
    flush();
    return out;
}

std::optional<MailFolderDto> classify_folder(ListedMailbox const& mailbox)
{
    // Roles are matched on the decoded, ASCII lower-cased name, but the folder keeps the server's
    // path for later commands.
    auto const decoded = decode_modified_utf7(mailbox.path);
    auto const lower = ascii_lower(decoded);
    auto const& attributes = mailbox.attributes;
    // INBOX is kept even when it is marked \Noselect or \NonExistent.
    if ((contains(attributes, "\\NOSELECT") || contains(attributes, "\\NONEXISTENT")) && lower != "inbox")
        return std::nullopt;

    auto is_any = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [&](auto word) { return lower == word; });
    };
    MailFolderDto folder { mailbox.path, last_segment(decoded), "" };
    auto set = [&](std::string_view role, std::string_view label) {
        folder.special_use = role;
        folder.name = label;
    };
    // The checks run in this order and the first match wins, so a folder flagged \Sent is Sent
    // even if its name says trash. A folder that matches none keeps its last segment as its label
    // and an empty role.
    if (lower == "inbox")
        set("\\Inbox", "Boîte de réception");
    else if (contains(attributes, "\\SENT") || is_any({ "sent", "sent items", "sent messages" })
        || ends_with_segment(lower, "sent") || contains(lower, "envoy"))
        set("\\Sent", "Messages envoyés");
    else if (contains(attributes, "\\DRAFTS") || lower == "drafts" || ends_with_segment(lower, "drafts")
        || contains(lower, "brouillon"))
        set("\\Drafts", "Brouillons");
    else if (contains(attributes, "\\TRASH") || is_any({ "trash", "deleted", "deleted items", "deleted messages" })
        || ends_with_segment(lower, "trash") || contains(lower, "corbeille") || contains(lower, "éléments supprimés"))
        set("\\Trash", "Corbeille");
    else if (contains(attributes, "\\JUNK") || is_any({ "junk email", "spam", "junk" }) || contains(lower, "indesir")
        || contains(lower, "indésir"))
        set("\\Junk", "Indésirables");
    else if (contains(attributes, "\\ARCHIVE") || is_any({ "archives", "archive" }))
        set("\\Archive", "Archives");
    return folder;
}

int folder_role_rank(std::string_view special_use)
{
    static constexpr std::string_view ROLES[] = { "\\Inbox", "\\Drafts", "\\Sent", "\\Junk", "\\Archive", "\\Trash" };
    // Ranks 0 to 5 follow the array: Inbox, Drafts, Sent, Junk, Archive, Trash. Any other role, no
    // role included, ranks 6 and sorts after them.
    for (int rank = 0; rank < 6; ++rank)
        if (special_use == ROLES[rank])
            return rank;
    return 6;
}

bool mail_folder_order(MailFolderDto const& a, MailFolderDto const& b)
{
    auto const rank_a = folder_role_rank(a.special_use);
    auto const rank_b = folder_role_rank(b.special_use);
    if (rank_a != rank_b)
        return rank_a < rank_b;
    // This rule must stay in step with the comparison in folders_from_list, which applies it with
    // precomputed keys.
    return unicode_lower(a.name) < unicode_lower(b.name);
}

std::vector<MailFolderDto> folders_from_list(std::vector<ImapReplyItem> const& items)
{
    std::vector<MailFolderDto> folders;
    for (auto const& item : items) {
        auto const mailbox = parse_list_line(item);
        if (!mailbox)
            continue;
        if (auto folder = classify_folder(*mailbox))
            folders.push_back(std::move(*folder));
    }
    // When no line yields a folder, a single INBOX with its label and role is returned.
    if (folders.empty())
        return { MailFolderDto { "INBOX", "Boîte de réception", "\\Inbox" } };
    // The lower-cased labels are made once, not at every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        keys.emplace_back(unicode_lower(folders[i].name), i);
    std::vector<std::size_t> order(folders.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // stable_sort over indices keeps the LIST order for folders of equal rank and label. The
    // folders are then moved into place once.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        auto const rank_a = folder_role_rank(folders[a].special_use);
        auto const rank_b = folder_role_rank(folders[b].special_use);
        if (rank_a != rank_b)
            return rank_a < rank_b;
        return keys[a].first < keys[b].first;
    });
    std::vector<MailFolderDto> sorted;
    sorted.reserve(folders.size());
    for (auto const i : order)
        sorted.push_back(std::move(folders[i]));
    return sorted;
}

Result<std::vector<MailFolderDto>> mail_list_folders(std::string_view account_id)
{
    auto const loaded = VONE_TRY(mail_load_account(account_id));
    auto const& account = loaded.account;
    // Signs in with the account's email as the user name and the deciphered password, which is
    // passed even when it is empty.
    auto session = VONE_TRY(imap_connect(account.imap_host, account.imap_port, account.imap_secure, account.email,
        loaded.password, account.auth_type));
    // An empty reference with "*" lists every mailbox at every level. If the command fails, the
    // error is returned and the session is destroyed without LOGOUT.
    auto reply = VONE_TRY(imap_command(session, "LIST \"\" \"*\""));
    // The session is logged out before the reply is parsed, since only its items are needed
    // afterwards.
    imap_logout(std::move(session));
    return folders_from_list(reply.items);
}

} // namespace vone::mail
