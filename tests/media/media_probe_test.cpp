/*
 * Tests probing a media file and recommending how to play it. parse_probe_report reads the
 * duration and the first video and audio codec names from ffmpeg's text report.
 * has_direct_play_extension judges the path's last extension. recommended_mode combines these into
 * "direct", "audio" or "full". probe_media runs the ffmpeg found for the test's home, reads its
 * standard error, and fills a result that serializes with its keys in a fixed order. When no
 * ffmpeg is found or it cannot start, the codecs stay empty and the mode rests on the extension
 * alone.
 */
#include "core/child_process.h"
#include "core/json_decode.h"
#include "media/media_probe.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vone::media::has_direct_play_extension;
using vone::media::parse_probe_report;
using vone::media::probe_media;
using vone::media::recommended_mode;
namespace fs = std::filesystem;

TEST(ProbeReport, ReadsDurationAndFirstCodecs)
{
    struct Case {
        char const* name;
        std::string report;
        double duration;
        char const* video;
        char const* audio;
    };
    // Worked durations: 01:02:03.50 gives 3600 + 120 + 3.5 = 3723.5, and "aa:1:5.5" gives 0 + 60 +
    // 5.5 = 65.5. An attached picture is never taken as the video stream. Codec names are
    // lower-cased and end at a space, a comma or a line end, with any CR dropped.
    Case const cases[] = {
        { "film with ac3 sound",
            "Input #0, matroska,webm, from 'film.mkv':\n"
            "  Duration: 01:02:03.50, start: 0.000000, bitrate: 2500 kb/s\n"
            "  Stream #0:0: Video: h264 (High), yuv420p\n"
            "  Stream #0:1(fre): Audio: ac3, 48000 Hz\n",
            3723.5, "h264", "ac3" },
        { "cover picture skipped",
            "  Duration: 00:03:20.00, start: 0.025057, bitrate: 192 kb/s\n"
            "  Stream #0:0: Audio: mp3 (mp3float), 44100 Hz, stereo, fltp, 192 kb/s\n"
            "  Stream #0:1: Video: mjpeg (Baseline), yuvj420p(pc), 500x500, 90k tbn (attached pic)\n",
            200, "", "mp3" },
        { "real video after a cover picture",
            "Stream #0:0: Video: png, rgb24, 300x300 (attached pic)\nStream #0:1: Video: vp9, yuv420p\n", 0, "vp9", "" },
        { "Duration N/A, then a valid one",
            "  Duration: N/A, bitrate: N/A\n  Duration: 00:00:10.00, start: 0.000000\n", 10, "", "" },
        { "a zero duration lets a later one count", "Duration: 00:00:00.00\nDuration: 00:01:00\n", 60, "", "" },
        { "only the first duration that is not zero", "Duration: 00:00:02.5\nDuration: 00:01:00\n", 2.5, "", "" },
        { "pieces that are not numbers count as zero", "Duration: aa:1:5.5\n", 65.5, "", "" },
        { "four pieces are no duration", "Duration: 1:2:3:4\n", 0, "", "" },
        { "upper case, CR LF and pcm audio",
            "Stream #0:0: Video: H264, yuv420p\r\nStream #0:1: Audio: PCM_S16LE ([1][0][0][0] / 0x0001), 44100 Hz\r\n", 0,
            "h264", "pcm_s16le" },
        { "only the first of each kind",
            "Stream #0:0: Audio: aac (LC), 48000 Hz\nStream #0:1: Audio: ac3\nStream #0:2: Video: hevc (Main)\n"
            "Stream #0:3: Video: h264\n",
            0, "hevc", "aac" },
        { "a codec name ending at a comma", "Stream #0:0: Video: theora,yuv420p\n", 0, "theora", "" },
        { "empty report", "", 0, "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const report = parse_probe_report(c.report);
        EXPECT_DOUBLE_EQ(report.duration_sec, c.duration);
        EXPECT_EQ(report.video_codec, c.video);
        EXPECT_EQ(report.audio_codec, c.audio);
    }
}

TEST(ProbeReport, JudgesTheExtensionOfTheLastComponent)
{
    struct Case {
        char const* path;
        bool direct;
    };
    // The match ignores case and looks only at the last component, ignoring a trailing "/" or
    // "/.". A name like ".mp4" or "film." has no extension.
    Case const cases[] = {
        { "/videos/film.mp4", true }, { "clip.MP4", true }, { "/music/a.b/song.Flac", true }, { "x.tar.opus", true },
        { "/videos/film.mkv", false }, { "/videos/.mp4", false }, { "/videos/mp4", false }, { "/videos.mp4/film", false },
        { "/music/song.flac/", true }, { "/music/song.flac/.", true }, { "film.", false }, { "..", false }, { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(has_direct_play_extension(c.path), c.direct);
    }
}

TEST(ProbeReport, RecommendsAPlayMode)
{
    struct Case {
        bool direct_extension;
        char const* video;
        char const* audio;
        char const* mode;
    };
    // Without a direct-play extension, empty codecs give "full". Playable h264 with unplayable
    // sound gives "audio", even in a direct container. A video codec that is not playable, such as
    // hevc or mpeg4, gives "full".
    Case const cases[] = {
        { false, "h264", "ac3", "audio" },   // film.mkv
        { true, "h264", "ac3", "audio" },    // film.mp4 whose sound does not play
        { true, "h264", "aac", "direct" },
        { true, "hevc", "aac", "full" },
        { true, "", "mp3", "direct" },       // an mp3 whose cover was skipped
        { true, "", "pcm_s16le", "direct" }, // a wav file
        { false, "", "pcm_s24le", "full" },
        { false, "h264", "pcm_s16le", "audio" },
        { true, "vp9", "opus", "direct" },
        { true, "av1", "vorbis", "direct" },
        { true, "vp8", "flac", "direct" },
        { true, "", "", "direct" },
        { false, "", "", "full" },
        { true, "h264", "truehd", "audio" },
        { true, "mpeg4", "mp3", "full" },
        { true, "H264", "aac", "full" },     // codec names reach this point already lower-cased
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " / " + c.audio);
        EXPECT_EQ(recommended_mode(c.direct_extension, c.video, c.audio), c.mode);
    }
}

namespace {

class MediaProbe : public vone::test::MediaHome {
protected:
    // Serializes through the ordered JSON type, so key order matches what the runner prints.
    static std::string json(vone::media::MediaProbeResult const& result)
    {
        return vone::core::OrderedJson(result).dump();
    }
};

} // namespace

TEST_F(MediaProbe, WithoutFfmpegJudgesByExtensionAlone)
{
    // With no ffmpeg, both codecs are empty and ffmpegReady is false. A direct extension like flac
    // then gives "direct", and mkv gives "full".
    EXPECT_EQ(json(probe_media("/music/song.flac")),
        R"({"durationSec":0.0,"videoCodec":"","audioCodec":"","recommendedMode":"direct","ffmpegReady":false})");
    EXPECT_EQ(json(probe_media("/videos/film.mkv")),
        R"({"durationSec":0.0,"videoCodec":"","audioCodec":"","recommendedMode":"full","ffmpegReady":false})");
}

TEST_F(MediaProbe, ReadsTheReportFromStandardErrorAndPassesThePathAsAFile)
{
    auto const log = root() / "arguments.log";
    // The script answers "-version" at once, so only the probe call logs its arguments. It puts a
    // decoy on standard output and the real report on standard error. It exits with 1, as ffmpeg
    // does when given an input but no output, and the report must still be read.
    write_program(search_folder() / "ffmpeg",
        "[ \"$1\" = -version ] && exit 0\n"
        "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log.string() + "'; done\n"
        "echo 'Video: mpeg4' # standard output is not the report\n"
        "echo '  Duration: 00:00:42.25, start: 0.000000, bitrate: 128 kb/s' >&2\n"
        "echo '  Stream #0:0: Video: h264 (Main), yuv420p' >&2\n"
        "echo '  Stream #0:1: Audio: aac (LC), 48000 Hz' >&2\n"
        "exit 1\n");
    // The shell characters must reach ffmpeg as one argument after "file:", and the upper-case
    // ".MP4" still counts as direct.
    std::string const path = "/videos/my film; $(rm -rf x).MP4";
    EXPECT_EQ(json(probe_media(path)),
        R"({"durationSec":42.25,"videoCodec":"h264","audioCodec":"aac","recommendedMode":"direct","ffmpegReady":true})");
    EXPECT_EQ(read_file(log), "[-hide_banner][-i][file:" + path + "]");
}

TEST_F(MediaProbe, AnFfmpegThatCannotStartGivesAnEmptyReport)
{
    // The locator takes any entry named ffmpeg in the data folder's "bin"; this one is not a program.
    write_file(data_dir() / "bin" / "ffmpeg", "not a program");
    fs::permissions(data_dir() / "bin" / "ffmpeg", fs::perms(0644));
    // ffmpeg is found but gives no report, so ffmpegReady is true, the codecs are empty, and webm
    // versus avi alone decides the mode.
    EXPECT_EQ(json(probe_media("/videos/clip.webm")),
        R"({"durationSec":0.0,"videoCodec":"","audioCodec":"","recommendedMode":"direct","ffmpegReady":true})");
    EXPECT_EQ(json(probe_media("/videos/clip.avi")),
        R"({"durationSec":0.0,"videoCodec":"","audioCodec":"","recommendedMode":"full","ffmpegReady":true})");
}

TEST_F(MediaProbe, ProbesFilesMadeByTheRealFfmpeg)
{
    // The test's own search path hides the system tools, so the saved one, or a default, is put
    // back for the real ffmpeg.
    use_search_path(saved_path().value_or("/usr/bin:/bin"));
    auto const version = vone::core::run_captured("ffmpeg", { "-version" }, 30s);
    if (!version || !version->success())
        GTEST_SKIP() << "no ffmpeg on the search path";
    auto const encoders = vone::core::run_captured("ffmpeg", { "-hide_banner", "-encoders" }, 30s);
    ASSERT_TRUE(encoders);

    auto const make = [&](std::string const& name, std::vector<std::string> args) {
        auto const path = (root() / name).string();
        std::vector<std::string> full = { "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
        full.insert(full.end(), args.begin(), args.end());
        full.push_back(path);
        auto const run = vone::core::run_captured("ffmpeg", full, 50s);
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        return path;
    };

    {
        SCOPED_TRACE("opus in webm");
        auto const path = make("one second.webm", { "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libopus" });
        auto const result = probe_media(path);
        EXPECT_NEAR(result.duration_sec, 1.0, 0.1);
        EXPECT_EQ(result.video_codec, "");
        EXPECT_EQ(result.audio_codec, "opus");
        EXPECT_EQ(result.recommended_mode, "direct");
        EXPECT_TRUE(result.ffmpeg_ready);
    }
    {
        SCOPED_TRACE("pcm in wav");
        auto const path = make("tone.wav", { "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le" });
        auto const result = probe_media(path);
        EXPECT_EQ(result.audio_codec, "pcm_s16le");
        EXPECT_EQ(result.recommended_mode, "direct");
    }

    // Spaces around the name keep it from matching a longer encoder name that contains it.
    if (encoders->standard_output.find(" libx264 ") == std::string::npos)
        GTEST_SKIP() << "this ffmpeg has no H.264 encoder";
    // Video and sine inputs for a one-second clip; "-shortest" ends the output with the shorter
    // stream.
    auto const video_input = std::vector<std::string> { "-f", "lavfi", "-i", "testsrc=duration=1:size=64x64:rate=10",
        "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-shortest" };
    {
        SCOPED_TRACE("h264 and aac in mp4");
        auto args = video_input;
        args.insert(args.end(), { "-c:a", "aac" });
        auto const result = probe_media(make("clip.mp4", args));
        EXPECT_NEAR(result.duration_sec, 1.0, 0.2);
        EXPECT_EQ(result.video_codec, "h264");
        EXPECT_EQ(result.audio_codec, "aac");
        EXPECT_EQ(result.recommended_mode, "direct");
    }
    if (encoders->standard_output.find(" ac3 ") == std::string::npos)
        GTEST_SKIP() << "this ffmpeg has no AC-3 encoder";
    {
        SCOPED_TRACE("h264 and ac3 in mkv");
        auto args = video_input;
        args.insert(args.end(), { "-c:a", "ac3" });
        auto const result = probe_media(make("film.mkv", args));
        EXPECT_EQ(result.video_codec, "h264");
        EXPECT_EQ(result.audio_codec, "ac3");
        // h264 plays but ac3 does not, so only the sound needs converting.
        EXPECT_EQ(result.recommended_mode, "audio");
    }
}
