// Bulk rename: the listing of a folder's files for the rename tool, and the renamings it asks for.
#pragma once

#include "file_entry.h"

#include "core/result.h"

#include <optional>
#include <string>
#include <vector>

namespace vone::tools {

struct RenameOp {
    std::string from;
    std::string to;
};
// Reads one operation given as {from, to} or as [from, to]; the error is the rejection reason.
Result<RenameOp> decode_rename_op(core::Json const& value);

struct RenameResult {
    bool ok = false;
    bool skipped = false;
    std::optional<std::string> error;
};
void to_json(core::OrderedJson& j, RenameResult const& result);

// " JPG, .png,,..Gif ,." gives jpg, png, gif.
std::vector<std::string> parse_extension_filter(std::string_view filter);

// The regular files (links followed) of the folder, not of its sub-folders, whose extension is in the
// filter (every file when it is empty), sorted by lower-cased name. Fails with the system's text when
// the folder cannot be opened.
Result<std::vector<FileEntry>> list_rename(std::string const& folder_path, std::string_view ext_filter);

// Carries out each operation in turn; an existing target is never replaced.
std::vector<RenameResult> execute_rename_ops(std::vector<RenameOp> const& operations);

} // namespace vone::tools
