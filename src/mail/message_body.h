// One whole message read from the server, marked as read there.
#pragma once

#include "imap_reply.h"
#include "mail_records.h"

#include "core/clock.h"
#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

// One IMAP session: SELECT, UID FETCH of the whole message (a minute allowed for it), UID STORE of
// \Seen (its outcome ignored), LOGOUT; then the message is parsed in full.
Result<MailMessageDto> mail_fetch_body(std::string_view account_id, std::string_view folder, std::uint32_t uid,
    core::SystemTime now);

struct FetchedMessage {
    bool found = false;
    bool flagged = false;
    std::string bytes;
};

// The message in a UID FETCH reply: from the first item with a literal, its BODY[] (or RFC822)
// literal, else its longest; flagged when any item names \Flagged.
FetchedMessage fetched_message(std::vector<ImapReplyItem> const& items);

} // namespace vone::mail
