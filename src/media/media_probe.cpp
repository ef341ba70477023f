#include "media_probe.h"

#include "core/ascii_text.h"
#include "core/child_process.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "ffmpeg_locator.h"
#include "ffmpeg_paths.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

namespace vone::media {

namespace {

using core::ascii_lower;

using core::trim_ascii;

constexpr std::array<std::string_view, 10> DIRECT_PLAY_EXTENSIONS = {
    "webm", "flac", "opus", "mp4", "m4v", "mp3", "wav", "ogg", "m4a", "aac"
};
constexpr std::array<std::string_view, 5> DIRECT_PLAY_VIDEO_CODECS = { "", "h264", "vp8", "vp9", "av1" };
constexpr std::array<std::string_view, 6> DIRECT_PLAY_AUDIO_CODECS = { "", "aac", "mp3", "opus", "flac", "vorbis" };
constexpr std::array<std::string_view, 3> COVER_ART_CODECS = { "png", "bmp", "mjpeg" };

// ffmpeg only reads a file's header to write its report, but a file on a hung network mount could
// keep it waiting for ever; past this limit the probe answers with what it has.
constexpr std::chrono::seconds PROBE_TIMEOUT { 60 };

template <std::size_t N>
bool contains(std::array<std::string_view, N> const& set, std::string_view value)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The whole piece must be a decimal number; anything else counts as 0.
double parse_number(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    double value = 0;
    auto const [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size())
        return 0;
    return value;
}

// "01:02:03.50, start: 0.000000, bitrate: 2500 kb/s" gives 3723.5; a value that is not three numbers
// joined by colons (such as "N/A") gives 0.
double parse_duration(std::string_view after_marker)
{
    auto value = trim_ascii(after_marker);
    value = trim_ascii(value.substr(0, value.find(',')));
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0;
    for (;;) {
        auto const colon = value.find(':');
        if (count == pieces.size())
            return 0;
        pieces[count++] = value.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        value.remove_prefix(colon + 1);
    }
    if (count != 3)
        return 0;
    return parse_number(pieces[0]) * 3600 + parse_number(pieces[1]) * 60 + parse_number(pieces[2]);
}

// "h264 (High), yuv420p" gives "h264".
std::string codec_token(std::string_view after_marker)
{
    auto const text = trim_ascii(after_marker);
    return ascii_lower(text.substr(0, text.find_first_of(" (,")));
}

std::string_view after(std::string_view line, std::string_view marker)
{
    return line.substr(line.find(marker) + marker.size());
}

} // namespace

void to_json(core::OrderedJson& j, MediaProbeResult const& result)
{
    j = core::OrderedJson {
        { "durationSec", result.duration_sec },
        { "videoCodec", result.video_codec },
        { "audioCodec", result.audio_codec },
        { "recommendedMode", result.recommended_mode },
        { "ffmpegReady", result.ffmpeg_ready },
    };
}

ProbeReport parse_probe_report(std::string_view report)
{
    ProbeReport found;
    while (!report.empty()) {
        auto const end = report.find('\n');
        auto line = report.substr(0, end);
        report.remove_prefix(end == std::string_view::npos ? report.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trim_ascii(line);

        if (found.duration_sec == 0 && line.find("Duration:") != std::string_view::npos)
            found.duration_sec = parse_duration(after(line, "Duration:"));
        if (found.video_codec.empty() && line.find("Video:") != std::string_view::npos) {
            auto codec = codec_token(after(line, "Video:"));
            if (!contains(COVER_ART_CODECS, codec))
                found.video_codec = std::move(codec);
        }
        if (found.audio_codec.empty() && line.find("Audio:") != std::string_view::npos)
            found.audio_codec = codec_token(after(line, "Audio:"));
    }
    return found;
}

bool has_direct_play_extension(std::string_view path)
{
    // The last component, as a path library sees it: trailing "/" and "." components do not count.
    std::string_view name;
    while (!path.empty()) {
        auto const slash = path.rfind('/');
        auto const component = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
        path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
        if (component.empty() || component == ".")
            continue;
        name = component;
        break;
    }
    if (name.empty() || name == "..")
        return false;
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false; // no dot, or a hidden name such as ".mp4"
    return contains(DIRECT_PLAY_EXTENSIONS, ascii_lower(name.substr(dot + 1)));
}

std::string recommended_mode(bool direct_play_extension, std::string_view video_codec, std::string_view audio_codec)
{
    bool const audio_plays = contains(DIRECT_PLAY_AUDIO_CODECS, audio_codec) || audio_codec.starts_with("pcm_");
    if (direct_play_extension && contains(DIRECT_PLAY_VIDEO_CODECS, video_codec) && audio_plays)
        return "direct";
    if (video_codec == "h264")
        return "audio";
    return "full";
}

MediaProbeResult probe_media(std::string const& file_path)
{
    bool const direct_extension = has_direct_play_extension(file_path);
    auto const ffmpeg = locate_ffmpeg();
    if (!ffmpeg)
        return { 0, "", "", recommended_mode(direct_extension, "", ""), false };
    // ffmpeg would wait on a named pipe until its time runs out and read a device without end; what
    // exists but is not a regular file is answered at once as a file nothing could be read from.
    if (auto const file = sys::stat(file_path); file && !S_ISREG(file->st_mode))
        return { 0, "", "", recommended_mode(direct_extension, "", ""), true };

    core::ChildOptions options;
    options.standard_output = core::Output::Discard;
    auto const run = core::run_captured(*ffmpeg, { "-hide_banner", "-i", ffmpeg_file_argument(file_path) }, PROBE_TIMEOUT, options);
    // The exit status says nothing here: without an output file ffmpeg always ends with an error.
    auto const report = run ? parse_probe_report(core::to_lossy_utf8(run->standard_error)) : ProbeReport {};
    return {
        report.duration_sec,
        report.video_codec,
        report.audio_codec,
        recommended_mode(direct_extension, report.video_codec, report.audio_codec),
        true,
    };
}

} // namespace vone::media
