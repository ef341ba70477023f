// The bodies of the commands the core answers itself.
#pragma once

#include "dispatcher.h"
#include "startup_file.h"

#include <optional>
#include <string>

namespace vone::core {

void bind_core_commands(CommandBindings& bindings, StartupFileState& startup_file);

// fs_read_text: the whole file as text (see decode_text_file), or the system's error text.
Result<std::string> read_text_file(std::string const& path);

// docs_get_cached_ombrelis_models: the cached catalogue text, or nothing when it is missing,
// unreadable, not UTF-8 or blank.
std::optional<std::string> cached_letter_models();

// sys_take_startup_file: the file named on the command line, once; nothing when there was none or it
// cannot be read.
std::optional<struct FileReadResult> take_startup_file(StartupFileState& state);

} // namespace vone::core
