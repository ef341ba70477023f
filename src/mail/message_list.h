// The list of one mail folder: the newest messages (at most 50) with their flags, headers and a
// preview of their text, newest first; the last list comes from the cache when the server is away.
#pragma once

#include "imap_reply.h"
#include "mail_records.h"

#include "core/clock.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

// One IMAP session: SELECT, one FETCH of the newest messages, LOGOUT; the list replaces the folder's
// cache file. When the server cannot be reached, or refuses the folder or the fetch, for a reason
// other than refused credentials, the cached list is the reply; without a usable cache, the error.
Result<std::vector<MailMessageDto>> mail_fetch_list(std::string_view account_id, std::string_view folder,
    std::uint64_t limit, core::SystemTime now);

// The message count of a SELECT reply: the last "n EXISTS" line whose number reads; 0 without one.
std::uint32_t exists_count(std::vector<ImapReplyItem> const& items);

// The sequence numbers of the newest limit messages (1 to 50) of a folder of count messages.
struct SequenceRange {
    std::uint32_t first = 1;
    std::uint32_t last = 0;
};
SequenceRange newest_range(std::uint32_t count, std::uint64_t limit);

// The list record of one FETCH reply item; nothing for an item without a readable UID.
std::optional<MailMessageDto> list_record(ImapReplyItem const& item, std::string_view folder, core::SystemTime now);

// Whether a failed listing may answer from the cache: not when the server refused the credentials.
bool may_use_cache(std::string_view error);

} // namespace vone::mail
