#include "video_export.h"

#include "core/c_handle.h"
#include "core/child_process.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "ffmpeg_locator.h"
#include "ffmpeg_paths.h"
#include "temp_blob.h"
#include "texts.h"
#include "video_export_internal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace vone::media {

namespace {

using Clock = std::chrono::steady_clock;

// Progress arrives through a buffer of this size, one line at a time.
constexpr std::size_t PROGRESS_BUFFER = 8192;
// An export is verified by its output having more than this many bytes.
constexpr std::uint64_t MIN_OUTPUT_SIZE = 1001;
constexpr double MIN_DURATION_SEC = 0.5;
constexpr double MAX_RUNNING_PERCENT = 99;

// The state of the last export (EXPORT_STATE) and the id of its running ffmpeg (EXPORT_CHILD_PID).
// Each has its own mutex, and no code holds both at once.
struct ExportState {
    std::mutex mutex;
    VideoExportState value;
};
struct ExportChildPid {
    std::mutex mutex;
    std::optional<pid_t> value;
};
ExportState EXPORT_STATE;
ExportChildPid EXPORT_CHILD_PID;

template <typename Fn>
void update_state(Fn&& fn)
{
    std::lock_guard lock(EXPORT_STATE.mutex);
    fn(EXPORT_STATE.value);
}

void store_state(VideoExportState const& state)
{
    std::lock_guard lock(EXPORT_STATE.mutex);
    EXPORT_STATE.value = state;
}

std::string decimal(std::uint32_t value) { return std::to_string(value); }

std::string scale_filter(VideoExportRequest const& request)
{
    return fill("scale={}:{}:force_original_aspect_ratio=decrease,pad={}:{}:(ow-iw)/2:(oh-ih)/2",
        decimal(request.width), decimal(request.height), decimal(request.width), decimal(request.height));
}

std::vector<std::string> format_arguments(VideoExportRequest const& request)
{
    auto const scale = scale_filter(request);
    auto const rate = decimal(std::clamp(request.fps, 15u, 60u));
    auto const gif_rate = decimal(std::clamp(request.fps, 8u, 24u));
    auto const quality = decimal(std::clamp(request.crf, 12u, 36u));
    if (request.format == "gif")
        return { "-vf", fill("{},fps={},split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse", scale, gif_rate) };
    if (request.format == "mp3")
        return { "-vn", "-c:a", "libmp3lame", "-b:a", "256k" };
    if (request.format == "wav")
        return { "-vn", "-c:a", "pcm_s16le" };
    if (request.format == "webm")
        return { "-vf", scale, "-r", rate, "-c:v", "libvpx-vp9", "-crf", quality, "-b:v", "0", "-c:a", "libopus" };
    if (request.format == "mp4_hevc")
        return { "-vf", scale, "-r", rate, "-c:v", "libx265", "-preset", "fast", "-crf", quality, "-pix_fmt",
            "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" };
    return { "-vf", scale, "-r", rate, "-c:v", "libx264", "-preset", "veryfast", "-crf", quality, "-pix_fmt",
        "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" };
}

double seconds_since(Clock::time_point start)
{
    auto const elapsed = Clock::now() - start;
    if (elapsed.count() < 0)
        return 0;
    return std::chrono::duration<double>(elapsed).count();
}

void record_progress(std::string_view line, VideoExportRequest const& request, Clock::time_point start)
{
    auto const micros = progress_micros(line);
    if (!micros)
        return;
    double const percent = progress_percent(*micros, request.duration_sec);
    double const elapsed = seconds_since(start);
    auto const message = fill(texts::EXPORT_PROGRESS, std::to_string(std::llround(percent)));
    update_state([&](VideoExportState& state) {
        state.progress_pct = percent;
        state.elapsed_sec = elapsed;
        state.message = message;
    });
}

// Reads the progress stream line by line until it ends, a read fails or a line is not UTF-8.
void follow_progress(core::ChildProcess& child, VideoExportRequest const& request, Clock::time_point start)
{
    std::array<char, PROGRESS_BUFFER> buffer;
    std::string line;
    auto const take_line = [&]() {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool const valid = core::is_valid_utf8(line);
        if (valid)
            record_progress(line, request, start);
        line.clear();
        return valid;
    };
    for (;;) {
        auto const count = child.read_output(buffer);
        if (!count || *count == 0)
            break;
        std::string_view chunk(buffer.data(), *count);
        while (!chunk.empty()) {
            auto const newline = chunk.find('\n');
            line.append(chunk.substr(0, newline));
            if (newline == std::string_view::npos)
                break;
            chunk.remove_prefix(newline + 1);
            if (!take_line())
                return;
        }
    }
    if (!line.empty())
        take_line();
}

std::uint64_t file_size(std::string const& path)
{
    auto const info = sys::stat(path);
    return info ? static_cast<std::uint64_t>(info->st_size) : 0;
}

// Forgets the export's ffmpeg id, unless another export has already put its own in its place.
void clear_child_pid(pid_t pid)
{
    std::lock_guard lock(EXPORT_CHILD_PID.mutex);
    if (EXPORT_CHILD_PID.value == pid)
        EXPORT_CHILD_PID.value.reset();
}

VideoExportState finished_state(VideoExportRequest const& request, bool ffmpeg_succeeded, Clock::time_point start)
{
    bool cancelled = false;
    update_state([&](VideoExportState& state) { cancelled = state.cancelled; });

    VideoExportState state;
    state.running = false;
    state.finished = true;
    state.output_path = request.output_path;
    if (cancelled) {
        ::unlink(request.output_path.c_str());
        state.cancelled = true;
        state.message = texts::EXPORT_CANCELLED;
    } else if (ffmpeg_succeeded && file_size(request.output_path) >= MIN_OUTPUT_SIZE) {
        state.ok = true;
        state.progress_pct = 100;
        state.message = texts::EXPORT_DONE;
    } else {
        state.message = texts::EXPORT_FAILED; // the partial output stays for the user to look at
    }
    state.elapsed_sec = seconds_since(start);
    store_state(state);
    return state;
}

} // namespace

void to_json(core::OrderedJson& j, VideoExportState const& state)
{
    j = core::OrderedJson {
        { "running", state.running },
        { "cancelled", state.cancelled },
        { "progress_pct", state.progress_pct },
        { "elapsed_sec", state.elapsed_sec },
        { "finished", state.finished },
        { "ok", state.ok },
        { "output_path", state.output_path },
        { "message", state.message },
    };
}

std::vector<std::string> export_arguments(VideoExportRequest const& request)
{
    std::vector<std::string> args = { "-y", "-i", ffmpeg_file_argument(request.input_path) };
    auto const format = format_arguments(request);
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), { "-progress", "pipe:1", "-nostats", ffmpeg_file_argument(request.output_path) });
    return args;
}

std::optional<double> progress_micros(std::string_view line)
{
    constexpr std::string_view KEY = "out_time_us=";
    if (line.size() < KEY.size() || !line.starts_with(KEY))
        return std::nullopt;
    auto value = line.substr(KEY.size());
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
        value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.remove_suffix(1);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    double micros = 0;
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), micros);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || std::isnan(micros))
        return std::nullopt;
    return micros;
}

double progress_percent(double micros, double duration_sec)
{
    double const percent = micros / (std::max(duration_sec, MIN_DURATION_SEC) * 1'000'000) * 100;
    return std::clamp(percent, 0.0, MAX_RUNNING_PERCENT);
}

Result<VideoExportState> internal::run_video_export(VideoExportRequest const& request,
    std::function<void()> const& before_start)
{
    auto const ffmpeg = VONE_TRY(require_ffmpeg());
    auto const start = Clock::now();
    VideoExportState starting;
    starting.running = true;
    starting.output_path = request.output_path;
    starting.message = texts::EXPORT_STARTED;
    store_state(starting);
    if (before_start)
        before_start();
    // A named pipe or a device as the source would hold ffmpeg, and so the export, for good: it fails
    // at once as an export of a missing file does.
    if (sys::names_special_file(request.input_path))
        return finished_state(request, false, start);

    core::ChildOptions options;
    options.standard_output = core::Output::Stream;
    // Nothing is read from ffmpeg's diagnostics, and an unread pipe would stall it once full.
    options.standard_error = core::Output::Discard;
    auto child = core::ChildProcess::spawn(ffmpeg, export_arguments(request), options);
    if (!child) {
        Error error { fill(texts::EXPORT_START_FAILED, child.error().text), child.error().os_error };
        VideoExportState failed;
        failed.finished = true;
        failed.output_path = request.output_path;
        failed.message = error.text;
        failed.elapsed_sec = seconds_since(start);
        store_state(failed);
        return error;
    }
    pid_t const pid = child->pid();
    {
        std::lock_guard lock(EXPORT_CHILD_PID.mutex);
        EXPORT_CHILD_PID.value = pid;
    }
    // Declared after the child, so it runs first on every way out: the id is forgotten before the
    // child is reaped and the id can be given to another process.
    auto forget_pid = ScopeExit([pid] { clear_child_pid(pid); });

    follow_progress(*child, request, start);
    child->close_output();
    VONE_TRY_VOID(child->wait_for_exit());
    clear_child_pid(pid);
    auto const outcome = VONE_TRY(child->wait());

    if (request.cleanup_input) {
        if (auto const blob = resolve_temp_blob(request.input_path))
            ::unlink(blob->c_str());
    }
    return finished_state(request, outcome.success(), start);
}

void internal::reset_export_state()
{
    store_state({});
    std::lock_guard lock(EXPORT_CHILD_PID.mutex);
    EXPORT_CHILD_PID.value.reset();
}

Result<VideoExportState> run_video_export(VideoExportRequest const& request)
{
    return internal::run_video_export(request, {});
}

VideoExportState current_export_state()
{
    std::lock_guard lock(EXPORT_STATE.mutex);
    return EXPORT_STATE.value;
}

bool cancel_video_export()
{
    update_state([](VideoExportState& state) {
        state.cancelled = true;
        state.message = texts::EXPORT_CANCELLING;
    });
    std::lock_guard lock(EXPORT_CHILD_PID.mutex);
    auto const pid = std::exchange(EXPORT_CHILD_PID.value, std::nullopt);
    if (!pid)
        return false;
    // The export reaps its ffmpeg only after taking this mutex to forget the id, so until then the id
    // still names that ffmpeg (or its zombie) and no other process.
    ::kill(*pid, SIGKILL);
    return true;
}

} // namespace vone::media
