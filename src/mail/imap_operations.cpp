#include "imap_operations.h"

#include "ascii_text.h"
#include "mail_accounts.h"
#include "mail_folders.h"
#include "texts.h"
#include "white_space.h"

#include <optional>

namespace vone::mail {

namespace {

// A folder name between double quotes, escaped. A CR, LF or NUL would end the command line and
// let the name start another command, so such a name is refused before any connection.
Result<std::string> quoted_folder(std::string_view name)
{
    if (has_line_break(name))
        return Error { std::string(texts::INVALID_FOLDER_NAME) };
    return "\"" + imap_escape(name) + "\"";
}

// Removes the message with \Deleted set. With UIDPLUS only that message goes; the plain EXPUNGE
// would also destroy every message that another client marked \Deleted in the same folder. Its
// result is ignored either way: the message is marked and the command has done its part.
void expunge(ImapSession& session, std::uint32_t uid)
{
    if (session.advertises("UIDPLUS"))
        (void)imap_command(session, "UID EXPUNGE " + std::to_string(uid));
    else
        (void)imap_command(session, "EXPUNGE");
}

Result<void> store_flag(std::string_view account_id, std::string_view folder, std::uint32_t uid, bool set,
    std::string_view flag)
{
    auto const quoted = VONE_TRY(quoted_folder(folder));
    auto session = VONE_TRY(open_account_session(account_id));
    VONE_TRY(imap_command(session, "SELECT " + quoted));
    VONE_TRY(imap_command(session,
        "UID STORE " + std::to_string(uid) + (set ? " +FLAGS (" : " -FLAGS (") + std::string(flag) + ")"));
    imap_logout(std::move(session));
    return {};
}

// A count word's value: digits with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> parse_count(std::string_view word)
{
    if (word.starts_with('+'))
        word.remove_prefix(1);
    if (word.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Words split at White_Space, "(" and ")".
std::vector<std::string_view> status_words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t at = 0;
    auto cut = [&](std::size_t end) {
        if (end > start)
            words.push_back(text.substr(start, end - start));
    };
    while (at < text.size()) {
        std::size_t separator = white_space_length(text.substr(at));
        if (separator == 0 && (text[at] == '(' || text[at] == ')'))
            separator = 1;
        if (separator > 0) {
            cut(at);
            at += separator;
            start = at;
        } else {
            ++at;
        }
    }
    cut(text.size());
    return words;
}

} // namespace

Result<ImapSession> open_account_session(std::string_view account_id)
{
    auto const loaded = VONE_TRY(mail_load_account(account_id));
    auto const& account = loaded.account;
    return imap_connect(account.imap_host, account.imap_port, account.imap_secure, account.email, loaded.password,
        account.auth_type);
}

Result<void> mail_delete(std::string_view account_id, std::string_view folder, std::uint32_t uid)
{
    auto const quoted = VONE_TRY(quoted_folder(folder));
    auto session = VONE_TRY(open_account_session(account_id));
    VONE_TRY(imap_command(session, "SELECT " + quoted));
    VONE_TRY(imap_command(session, "UID STORE " + std::to_string(uid) + " +FLAGS (\\Deleted)"));
    expunge(session, uid);
    imap_logout(std::move(session));
    return {};
}

Result<void> imap_set_flagged(std::string_view account_id, std::string_view folder, std::uint32_t uid, bool flagged)
{
    return store_flag(account_id, folder, uid, flagged, "\\Flagged");
}

Result<void> imap_set_seen(std::string_view account_id, std::string_view folder, std::uint32_t uid, bool seen)
{
    return store_flag(account_id, folder, uid, seen, "\\Seen");
}

Result<void> imap_move_message(std::string_view account_id, std::string_view from_folder, std::string_view to_folder,
    std::uint32_t uid)
{
    if (from_folder == to_folder)
        return {};
    auto const from = VONE_TRY(quoted_folder(from_folder));
    auto const to = VONE_TRY(quoted_folder(to_folder));
    auto session = VONE_TRY(open_account_session(account_id));
    VONE_TRY(imap_command(session, "SELECT " + from));
    auto const number = std::to_string(uid);
    if (session.advertises("MOVE")) {
        // One atomic step on servers that offer it: nothing is left behind in either folder.
        VONE_TRY(imap_command(session, "UID MOVE " + number + " " + to));
    } else {
        VONE_TRY(imap_command(session, "UID COPY " + number + " " + to));
        VONE_TRY(imap_command(session, "UID STORE " + number + " +FLAGS (\\Deleted)"));
        expunge(session, uid);
    }
    imap_logout(std::move(session));
    return {};
}

Result<void> imap_create_folder(std::string_view account_id, std::string_view folder_name)
{
    auto const name = trim_white_space(folder_name);
    if (name.empty())
        return Error { std::string(texts::EMPTY_FOLDER_NAME) };
    // Servers that follow the standard refuse raw 8-bit names: the typed name goes out in the
    // same modified UTF-7 in which the listing gives names back.
    auto const encoded = encode_modified_utf7(name);
    if (!encoded)
        return Error { std::string(texts::INVALID_FOLDER_NAME) };
    auto const quoted = VONE_TRY(quoted_folder(*encoded));
    auto session = VONE_TRY(open_account_session(account_id));
    VONE_TRY(imap_command(session, "CREATE " + quoted));
    imap_logout(std::move(session));
    return {};
}

Result<MailFolderStatus> imap_folder_status(std::string_view account_id, std::string_view folder)
{
    auto const quoted = VONE_TRY(quoted_folder(folder));
    auto session = VONE_TRY(open_account_session(account_id));
    auto texts = VONE_TRY(imap_command_collect(session, "STATUS " + quoted + " (MESSAGES UNSEEN UIDNEXT)"));
    imap_logout(std::move(session));
    return parse_status_counts(texts);
}

MailFolderStatus parse_status_counts(std::vector<std::string> const& texts)
{
    MailFolderStatus status;
    for (auto const& text : texts) {
        auto const words = status_words(text);
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            auto const word = ascii_upper(words[i]);
            std::uint32_t* target = word == "MESSAGES" ? &status.messages
                : word == "UNSEEN"                     ? &status.unseen
                : word == "UIDNEXT"                    ? &status.uidnext
                                                       : nullptr;
            if (!target)
                continue;
            if (auto const value = parse_count(words[i + 1]))
                *target = *value;
        }
    }
    return status;
}

} // namespace vone::mail
