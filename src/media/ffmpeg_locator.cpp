#include "ffmpeg_locator.h"

#include "core/child_process.h"
#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "texts.h"

#include <chrono>
#include <climits>
#include <unistd.h>

namespace vone::media {

namespace {

// "ffmpeg -version" answers at once; a program that does not is not one we can use. The limit keeps a
// broken install from holding the calling thread, which for the status command is the window's own.
constexpr std::chrono::seconds VERSION_CHECK_TIMEOUT { 15 };

// Any kind of entry counts, a folder included, as long as it can be reached through symbolic links.
bool exists(std::string const& path) { return sys::stat(path).has_value(); }

std::optional<std::string> program_folder()
{
    char buffer[PATH_MAX];
    ssize_t const length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(length));
    auto const slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string join(std::string folder, std::string_view name)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += name;
    return folder;
}

bool runs_from_search_path()
{
    core::ChildOptions options;
    options.standard_output = core::Output::Discard;
    options.standard_error = core::Output::Discard;
    auto const run = core::run_captured("ffmpeg", { "-version" }, VERSION_CHECK_TIMEOUT, options);
    return run && run->success();
}

} // namespace

std::optional<std::string> locate_ffmpeg()
{
    if (auto const folder = program_folder()) {
        for (auto const* candidate : { "ffmpeg", "libs/ffmpeg" }) {
            auto const path = join(*folder, candidate);
            if (exists(path))
                return core::to_lossy_utf8(path);
        }
    }

    auto const bin = join(core::app_data_dir(), "bin");
    (void)sys::make_dirs(bin, 0777); // only a place a user may fill; failing to make it changes nothing
    if (auto const path = join(bin, "ffmpeg"); exists(path))
        return core::to_lossy_utf8(path);

    if (runs_from_search_path())
        return std::string("ffmpeg");
    return std::nullopt;
}

Result<std::string> require_ffmpeg()
{
    if (auto ffmpeg = locate_ffmpeg())
        return std::move(*ffmpeg);
    return Error { std::string(texts::FFMPEG_MISSING) };
}

} // namespace vone::media
