#include "folder_open.h"

#include "file_entry.h"

#include "core/opener.h"
#include "core/store.h"
#include "core/text_encoding.h"

namespace vone::tools {

std::string folder_to_show(std::string_view file_path)
{
    return core::to_lossy_utf8(core::folder_of_path(file_path).value_or(std::string(file_path)));
}

// The opener takes the path as one argument of its own, never through a shell.
bool show_in_folder(std::string_view file_path) { return core::open_with_system(folder_to_show(file_path)); }

bool open_app_data_folder() { return core::open_with_system(core::to_lossy_utf8(core::app_data_dir())); }

} // namespace vone::tools
