// The mailbox operations of the pages, one IMAP session each: delete, flag, mark read, move,
// create a folder and read a folder's counts.
#pragma once

#include "imap_reply.h"
#include "imap_session.h"
#include "mail_records.h"

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

Result<ImapSession> open_account_session(std::string_view account_id);

Result<void> mail_delete(std::string_view account_id, std::string_view folder, std::uint32_t uid);
Result<void> imap_set_flagged(std::string_view account_id, std::string_view folder, std::uint32_t uid, bool flagged);
Result<void> imap_set_seen(std::string_view account_id, std::string_view folder, std::uint32_t uid, bool seen);
Result<void> imap_move_message(std::string_view account_id, std::string_view from_folder, std::string_view to_folder,
    std::uint32_t uid);
// The name is trimmed and sent in modified UTF-7.
Result<void> imap_create_folder(std::string_view account_id, std::string_view folder_name);
Result<MailFolderStatus> imap_folder_status(std::string_view account_id, std::string_view folder);

// The MESSAGES, UNSEEN and UIDNEXT counts found anywhere in the texts, a later one winning.
MailFolderStatus parse_status_counts(std::vector<std::string> const& texts);

} // namespace vone::mail
