// The desktop trash, as the freedesktop.org trash convention keeps it: the item under files/ and a
// .trashinfo record of where it came from and when, in the home trash or in the trash at the top of
// the item's own volume, so that the file manager can show and restore it.
#pragma once

#include "core/clock.h"
#include "core/result.h"

#include <string>

namespace vone::tools {

// Moves a file or a whole folder to the trash; nothing already in the trash is ever replaced. Errors
// are English: "Error during a `trash` operation: " followed by what went wrong.
Result<void> move_to_trash(std::string const& path, core::SystemTime now = std::chrono::system_clock::now());

} // namespace vone::tools
