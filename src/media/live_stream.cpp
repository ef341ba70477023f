/*
 * Serves the live route: it checks for ffmpeg and the file, starts ffmpeg writing a fragmented MP4
 * to its standard output, and relays that output to the player as a chunked HTTP body.
 * live_stream_arguments builds the command line, and serve_live_stream owns both the connection
 * and the child from start to end. Every path ends by closing the connection, and each error
 * answer is an empty-bodied head sent just before that.
 */
#include "live_stream.h"

#include "ffmpeg_locator.h"
#include "ffmpeg_paths.h"

#include "core/child_process.h"
#include "core/chunked_relay.h"
#include "core/http_socket.h"
#include "core/sys.h"

namespace vone::media {

namespace {

// The smallest start time worth an input seek: below it the stream starts from the beginning.
constexpr double SEEK_THRESHOLD = 0.1;

// The send result is ignored because the connection is closed either way, so a peer that has
// already gone needs no other handling.
void answer_and_close(UniqueFd connection, std::string const& head)
{
    (void)core::send_all(connection.get(), head);
    core::graceful_close(std::move(connection));
}

} // namespace

std::vector<std::string> live_stream_arguments(std::string const& path, LiveMode mode, double start_sec)
{
    std::vector<std::string> args { "-hide_banner", "-loglevel", "error" };
    // Below the threshold no seek is added, so 0.05 starts at the beginning, while 12.3456 gives
    // "-ss 12.346". Placed before "-i", the seek applies to the input.
    if (start_sec > SEEK_THRESHOLD)
        args.insert(args.end(), { "-noaccurate_seek", "-ss", three_decimals(start_sec) });
    args.insert(args.end(), { "-fflags", "+genpts+discardcorrupt", "-i", ffmpeg_file_argument(path) });
    // The "?" makes each map optional, so an audio-only or video-only file still streams instead
    // of failing.
    args.insert(args.end(), { "-map", "0:v:0?", "-map", "0:a:0?" });
    // Full transcodes the video to H.264. Any other mode copies the video stream as it stands, and
    // only the audio is re-encoded.
    if (mode == LiveMode::Full)
        args.insert(args.end(),
            { "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", "23", "-pix_fmt", "yuv420p" });
    else
        args.insert(args.end(), { "-c:v", "copy" });
    args.insert(args.end(), { "-c:a", "aac", "-b:a", "192k", "-ac", "2" });
    args.insert(args.end(), { "-avoid_negative_ts", "make_zero" });
    // The fragment flags let the player start before ffmpeg knows the length. pipe:1 is the
    // standard output that the relay reads.
    args.insert(args.end(), { "-f", "mp4", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "pipe:1" });
    return args;
}

void serve_live_stream(UniqueFd connection, std::string const& path, LiveMode mode, std::string_view origin,
    double start_sec)
{
    auto const ffmpeg = locate_ffmpeg();
    if (!ffmpeg)
        return answer_and_close(std::move(connection), live_unavailable_head(origin));
    if (!sys::stat_regular_file(path))
        return answer_and_close(std::move(connection), not_found_head(origin));
    // ffmpeg's standard input is /dev/null (it must not read keys from a terminal) and its diagnostics
    // are dropped: the stream simply ends when it stops writing.
    core::ChildOptions options;
    options.standard_output = core::Output::Stream;
    options.standard_error = core::Output::Discard;
    auto child = core::ChildProcess::spawn(*ffmpeg, live_stream_arguments(path, mode, start_sec), options);
    if (!child)
        return answer_and_close(std::move(connection), live_failed_head(origin));
    // If the head cannot be sent, the player is gone and nothing is relayed, but the child is
    // still stopped and reaped below.
    if (core::send_all(connection.get(), live_head(origin))) {
        core::relay_chunked(child->output_fd(), connection.get());
        (void)core::send_all(connection.get(), core::LAST_CHUNK);
    }
    // Closing the pipe and killing the child stop ffmpeg even when the player left mid-stream. The
    // wait then reaps it.
    child->close_output();
    (void)child->kill(SIGKILL);
    (void)child->wait();
    core::graceful_close(std::move(connection));
}

} // namespace vone::media
