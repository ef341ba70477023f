/*
 * Downloads one message by UID over IMAP and turns it into a parsed record marked as read.
 * mail_fetch_body drives the session. fetched_message picks the flags and the message bytes out of
 * the FETCH reply items, and chosen_literal decides which literal of an item holds the message.
 */
#include "message_body.h"

#include "ascii_text.h"
#include "imap_session.h"
#include "mail_accounts.h"
#include "message_parse.h"
#include "texts.h"

#include "core/fill.h"

#include <chrono>

namespace vone::mail {

namespace {

using namespace std::chrono_literals;

// A whole message may carry large attachments: its one command gets a minute.
constexpr auto WHOLE_MESSAGE_TIMEOUT = 60s;
// The timeout is restored after the fetch, so the STORE and LOGOUT that follow wait no longer than
// other commands.
constexpr auto SESSION_TIMEOUT = 25s;

// Needs a non-empty list, which fetched_message ensures. Without a BODY[] or RFC822 key the
// longest literal wins, and because the test is >=, a later literal takes a tie.
std::string const& chosen_literal(std::vector<ImapLiteral> const& literals)
{
    for (auto const& literal : literals) {
        if (contains(literal.key, "BODY[]") || contains(literal.key, "RFC822"))
            return literal.bytes;
    }
    auto const* longest = &literals.front();
    for (auto const& literal : literals) {
        if (literal.bytes.size() >= longest->bytes.size())
            longest = &literal;
    }
    return longest->bytes;
}

} // namespace

FetchedMessage fetched_message(std::vector<ImapReplyItem> const& items)
{
    FetchedMessage message;
    for (auto const& item : items) {
        // Flags may arrive in any item and in any letter case, so each item's text is upper-cased
        // before the search.
        if (contains(ascii_upper(item.text), "\\FLAGGED"))
            message.flagged = true;
        if (!message.found && !item.literals.empty()) {
            message.bytes = chosen_literal(item.literals);
            message.found = true;
        }
    }
    return message;
}

Result<MailMessageDto> mail_fetch_body(std::string_view account_id, std::string_view folder, std::uint32_t uid,
    core::SystemTime now)
{
    auto const loaded = VONE_TRY(mail_load_account(account_id));
    // A line break in the name would end the SELECT and start another command.
    if (has_line_break(folder))
        return Error { std::string(texts::INVALID_FOLDER_NAME) };
    auto const& account = loaded.account;
    auto session = VONE_TRY(imap_connect(account.imap_host, account.imap_port, account.imap_secure, account.email,
        loaded.password, account.auth_type));
    VONE_TRY(imap_command(session, "SELECT \"" + imap_escape(folder) + "\""));
    auto const number = std::to_string(uid);
    session.set_receive_timeout(WHOLE_MESSAGE_TIMEOUT);
    // BODY.PEEK leaves \Seen unset on the server, so the STORE below sets it explicitly.
    auto const reply = imap_command(session, "UID FETCH " + number + " (FLAGS BODY.PEEK[])");
    if (!reply)
        return Error { fill(texts::MESSAGE_DOWNLOAD_FAILED, reply.error().text) };
    session.set_receive_timeout(SESSION_TIMEOUT);
    auto const fetched = fetched_message(reply->items);
    if (!fetched.found)
        return Error { std::string(texts::MESSAGE_GONE) };
    // The message counts as read once it is downloaded, whatever the parse makes of it.
    (void)imap_command(session, "UID STORE " + number + " +FLAGS (\\Seen)");
    imap_logout(std::move(session));
    auto record = mail_parse_message(fetched.bytes, folder, uid, ParseMode::Full, now);
    // seen comes from the STORE just sent and flagged from the fetch reply, not from the parse.
    record.seen = true;
    record.flagged = fetched.flagged;
    return record;
}

} // namespace vone::mail
