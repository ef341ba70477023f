#include "file_write.h"

#include "file_entry.h"
#include "texts.h"

#include "core/base64.h"
#include "core/fill.h"
#include "core/recents.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <cstdlib>

namespace vone::tools {

Result<void> write_base64_file(std::string const& path, std::string_view base64)
{
    auto const bytes = VONE_TRY(core::base64_decode(base64));
    return write_bytes_file(path, bytes);
}

Result<void> write_bytes_file(std::string const& path, std::string_view bytes)
{
    if (auto parent = core::folder_of_path(path); parent && !parent->empty())
        (void)sys::make_dirs(*parent, 0777); // a failure shows up as the write's own error below

    // Through a temporary file and a rename: a failed or interrupted save never leaves the user with a
    // half-written file in place of the old one. A link is kept: the file it points to is replaced.
    std::string target = path;
    if (auto const own = sys::lstat(path); own && S_ISLNK(own->st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    if (auto written = sys::write_file_atomic(target, bytes, 0666); !written) {
        auto const& error = written.error();
        return Error { fill(texts::WRITE_FAILED_IN, path, error.text), error.os_error };
    }

    auto name = core::final_name_of_path(path).value_or(std::string());
    if (!core::is_valid_utf8(name))
        name = std::string(texts::FALLBACK_FILE_NAME);
    (void)core::add_recent_file(path, name, bytes.size());
    return {};
}

} // namespace vone::tools
