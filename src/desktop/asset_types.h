// Small pure rules shared by the asset-table generator and the program: content types by extension,
// which files are scripts, and percent decoding of request paths.
#pragma once

#include <string>
#include <string_view>

namespace vone::desktop {

// The content type under which a path is served, from the extension of its last component; files of
// an unknown kind are "application/octet-stream".
std::string_view content_type_for(std::string_view path);

// .js and .mjs files: their digests go into the security policy of the page.
bool is_script_path(std::string_view path);

} // namespace vone::desktop
