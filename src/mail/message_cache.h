// The per-folder message cache: the last listing of each account and folder, shown when the server
// cannot be reached.
#pragma once

#include "mail_records.h"

#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::mail {

// "{data folder}/mail-cache/{account}_{folder}.json". Both names are made safe for a file name: every
// character of the folder that is not an ASCII letter or digit, and every character of the account id
// that is not one of those or "_", becomes one "_", so no name can lead outside "mail-cache".
std::string message_cache_path(std::string_view account_id, std::string_view folder);

// The cache file's text: the records in list order, keys in declared order, two-space indentation.
std::string message_cache_text(std::vector<MailMessageDto> const& messages);

// Replaces the file whole. Failures are ignored: the cache only helps when the server is away.
void write_message_cache(std::string const& path, std::vector<MailMessageDto> const& messages);

// The cached list, or an error when the file is missing, unreadable or unusable (not JSON, text after
// the list, a record that fails, a key given twice).
Result<std::vector<MailMessageDto>> read_message_cache(std::string const& path);

} // namespace vone::mail
