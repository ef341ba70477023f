// The folder listing of an account: LIST lines read into folders with their roles and French
// labels, names decoded from (and, for new folders, encoded to) modified UTF-7, and the order shown.
#pragma once

#include "imap_reply.h"
#include "imap_session.h"
#include "mail_records.h"

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

struct ListedMailbox {
    std::string path;
    std::string attributes; // upper-cased, as between the parentheses
};

// One LIST or LSUB item; nothing for another line, a malformed one or an empty name.
std::optional<ListedMailbox> parse_list_line(ImapReplyItem const& item);

// Drops each backslash and keeps the character after it.
std::string imap_unescape(std::string_view text);

// Pairs of bytes as big-endian 16-bit units; a last odd byte is dropped.
std::vector<std::uint16_t> utf16be_units(std::string_view bytes);

// Modified UTF-7 (RFC 3501, 5.1.3) to UTF-8; a run that does not decode strictly is copied as it
// stands, its "&" included.
std::string decode_modified_utf7(std::string_view name);
// UTF-8 to modified UTF-7, for a name typed by the user; invalid UTF-8 is refused.
std::optional<std::string> encode_modified_utf7(std::string_view name);

// Role and label; nothing when the mailbox is not listed (\Noselect or \NonExistent, INBOX apart).
std::optional<MailFolderDto> classify_folder(ListedMailbox const& mailbox);

int folder_role_rank(std::string_view special_use);
// Role rank, then the label lower-cased with the full Unicode mapping, compared byte-wise.
bool mail_folder_order(MailFolderDto const& a, MailFolderDto const& b);

// The folders of a LIST reply in the order shown; the single INBOX when none is listed.
std::vector<MailFolderDto> folders_from_list(std::vector<ImapReplyItem> const& items);

// mail_list_folders: the account's folders through one session.
Result<std::vector<MailFolderDto>> mail_list_folders(std::string_view account_id);

} // namespace vone::mail
