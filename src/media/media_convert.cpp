/*
 * Runs ffmpeg for two cached products under the media cache: editor proxies and playable MP4
 * copies. Each path finds ffmpeg, creates the folder, stats the source to key the cache name, and
 * reuses an output already large enough. Otherwise ffmpeg writes to a PendingOutput, which is
 * committed only when ffmpeg succeeds. convert_media tries the fast remux first and falls back to
 * a full transcode when that run fails; last_line extracts the diagnostic reported when the full
 * transcode fails.
 */
#include "media_convert.h"

#include "core/child_process.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "ffmpeg_locator.h"
#include "ffmpeg_paths.h"
#include "media_cache.h"
#include "texts.h"

#include <vector>

namespace vone::media {

namespace {

std::vector<std::string> proxy_arguments(std::string const& source)
{
    // The width is capped at 1280, and "-2" picks a height that keeps the aspect ratio and is
    // even. So 1920x1080 becomes 1280x720, while 640x360 stays as it is. The caller appends the
    // output path.
    return { "-y", "-i", ffmpeg_file_argument(source), "-vf", "scale='min(1280,iw)':-2", "-c:v", "libx264", "-preset", "ultrafast", "-crf",
        "26", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k" };
}

std::vector<std::string> conversion_arguments(std::string const& source, bool full)
{
    // "-y" lets ffmpeg overwrite the temporary file, and "+faststart" moves the index to the front
    // so playback can begin early. The output path is appended by the caller.
    if (!full)
        return { "-y", "-i", ffmpeg_file_argument(source), "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-movflags",
            "+faststart" };
    return { "-y", "-i", ffmpeg_file_argument(source), "-c:v", "libx264", "-preset", "veryfast", "-crf", "22", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-movflags", "+faststart" };
}

Result<std::uint64_t> source_size(std::string const& path)
{
    // Fails with the system's error text when the path is missing or not a regular file.
    auto const info = VONE_TRY(sys::stat_regular_file(path));
    return static_cast<std::uint64_t>(info.st_size);
}

// The output's path; nothing when a fast attempt failed and the full transcode should follow.
Result<std::optional<std::string>> convert_once(std::string const& file_path, bool full)
{
    auto const ffmpeg = VONE_TRY(require_ffmpeg());
    auto const folder = media_cache_dir();
    (void)sys::make_dirs(folder, 0777); // a missing folder shows up as ffmpeg's failure
    auto const size = VONE_TRY(source_size(file_path));
    // The "fast" and "full" outputs of one source get different names, so a fast copy is never
    // handed back for a full request.
    auto const output = folder + "/" + conversion_file_name(file_path, size, full ? "full" : "fast");
    if (is_reusable_output(output))
        return std::optional(core::to_lossy_utf8(output));

    PendingOutput pending(output);
    auto args = conversion_arguments(file_path, full);
    args.push_back(pending.temporary_path());
    core::ChildOptions options;
    options.standard_output = core::Output::Discard;
    // Only the last line of the diagnostics is ever shown.
    options.standard_error = core::Output::Tail;
    auto child = core::ChildProcess::spawn(ffmpeg, args, options);
    // A start failure is an error in both modes and never leads to the full fallback.
    if (!child)
        return Error { fill(texts::CONVERSION_START_FAILED, child.error().text), child.error().os_error };
    auto const outcome = VONE_TRY(child->wait());
    if (outcome.success()) {
        VONE_TRY_VOID(pending.commit());
        return std::optional(core::to_lossy_utf8(output));
    }
    // A failed fast run returns an empty result rather than an error, which convert_media takes as
    // the cue for the full transcode. Its diagnostics are dropped.
    if (!full)
        return std::optional<std::string>();
    auto const line = last_line(core::to_lossy_utf8(outcome.standard_error));
    return Error { fill(texts::CONVERSION_FAILED, line ? *line : std::string(texts::CONVERSION_FAILED_UNKNOWN)) };
}

} // namespace

std::optional<std::string> last_line(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // One trailing newline is dropped first, so "a\r\nb\r\n" becomes "a\r\nb\r", then "b\r" after
    // the last newline, and finally "b".
    if (text.back() == '\n')
        text.remove_suffix(1);
    auto const start = text.rfind('\n');
    auto line = text.substr(start == std::string_view::npos ? 0 : start + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return std::string(line);
}

Result<std::string> build_proxy(std::string const& input_path)
{
    auto const ffmpeg = VONE_TRY(require_ffmpeg());
    auto const folder = proxies_dir();
    (void)sys::make_dirs(folder, 0777); // a missing folder shows up as ffmpeg's failure
    auto const size = VONE_TRY(source_size(input_path));
    auto const output = folder + "/" + proxy_file_name(input_path, size);
    if (is_reusable_output(output))
        return core::to_lossy_utf8(output);

    PendingOutput pending(output);
    auto args = proxy_arguments(input_path);
    args.push_back(pending.temporary_path());
    core::ChildOptions options;
    options.standard_output = core::Output::Discard;
    options.standard_error = core::Output::Discard;
    // Unlike the conversion path, a proxy start error passes through with its own text unchanged.
    auto child = VONE_TRY(core::ChildProcess::spawn(ffmpeg, args, options));
    auto const outcome = VONE_TRY(child.wait());
    if (!outcome.success())
        return Error { std::string(texts::PROXY_FAILED) };
    VONE_TRY_VOID(pending.commit());
    return core::to_lossy_utf8(output);
}

Result<std::string> convert_media(std::string const& file_path, bool force_full_video)
{
    if (!force_full_video) {
        // An empty fast result moves on to the full transcode. A fast error, such as a missing
        // ffmpeg or an unreadable source, is returned at once.
        if (auto fast = VONE_TRY(convert_once(file_path, false)))
            return std::move(*fast);
    }
    // value() always holds a path here, because with full set convert_once returns either a path
    // or an error, never an empty result.
    return std::move(VONE_TRY(convert_once(file_path, true)).value());
}

} // namespace vone::media
