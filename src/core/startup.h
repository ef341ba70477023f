// The start-up steps that come before the window: the data folder, the one-time registration of the
// file associations, and the file named on the command line.
#pragma once

#include <optional>
#include <string>

namespace vone::core {

// Resolves the data folder, then runs the file-association registration unless the "settings"
// document holds "hkcuRegistered": true, and sets that flag.
void prepare_application_data();

// The first argument after the program's name that does not begin with "-" and names an existing
// regular file (symbolic links followed), exactly as given.
std::optional<std::string> find_startup_file(int argc, char const* const* argv);

} // namespace vone::core
