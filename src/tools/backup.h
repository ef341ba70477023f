// Backups of the user's personal store documents: one JSON file written from them and read back.
#pragma once

#include "core/clock.h"
#include "core/result.h"

#include <array>
#include <string>
#include <string_view>

namespace vone::tools {

// The store documents a backup holds, in the order they are restored.
inline constexpr std::array<std::string_view, 7> BACKUP_STORE_KEYS = {
    "calendar", "contacts", "notes", "tasks", "settings", "mail_prefs", "clipboard",
};

// Writes the backup file, stamped with `now`, in place of whatever file_path held. Errors: the
// system's text of the failed write.
Result<void> export_backup(std::string const& file_path, core::SystemTime now);

// Reads a backup file and writes each of its documents back into the store. Errors: the system's
// text of the failed read, "stream did not contain valid UTF-8", the JSON reader's message, or
// "Fichier de sauvegarde Velmarix non reconnu."; nothing is written then. Once the file is accepted a
// document that cannot be written is skipped and the others are still restored.
Result<void> import_backup(std::string const& file_path);

} // namespace vone::tools
