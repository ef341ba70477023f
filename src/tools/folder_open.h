// Opens folders in the desktop's file manager through the desktop opener.
#pragma once

#include <string>
#include <string_view>

namespace vone::tools {

// The folder handed to the opener for a file: its parent by components, the path itself when it has
// none ("/", ""), and the empty text for a bare file name.
std::string folder_to_show(std::string_view file_path);

// Starts the opener on the file's folder; true when it started.
bool show_in_folder(std::string_view file_path);

// Starts the opener on the application data folder; true when it started.
bool open_app_data_folder();

} // namespace vone::tools
