// The media jobs with the machine's real ffmpeg, on tiny clips that ffmpeg itself generates.
#include "core/child_process.h"
#include "media/audio_analysis.h"
#include "media/media_convert.h"
#include "media/media_probe.h"
#include "media/video_export.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class RealFfmpeg : public vone::test::MediaHome {
protected:
    void SetUp() override
    {
        MediaHome::SetUp();
        use_real_search_path();
        // MediaHome::SetUp first points PATH at an empty folder. Only after that does
        // use_real_search_path restore the saved PATH, or "/usr/bin:/bin" when none was set, so
        // the jobs under test find the real ffmpeg; swapping the two calls would leave PATH empty
        // of programs. A run that cannot start or does not succeed skips the test instead of
        // failing it.
        auto const version = vone::core::run_captured("ffmpeg", { "-version" }, 30s);
        if (!version || !version->success())
            GTEST_SKIP() << "no ffmpeg on the search path";
    }

    // Makes a clip from ffmpeg's generated sources; args are the inputs and encoding options.
    std::string make(std::string const& name, std::vector<std::string> const& args)
    {
        auto const path = (root() / name).string();
        // "-nostdin" keeps ffmpeg from reading the terminal. "-y" overwrites an existing file of
        // the same name instead of prompting. The output path is pushed last because ffmpeg takes
        // the final bare argument as its output.
        std::vector<std::string> full = { "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
        full.insert(full.end(), args.begin(), args.end());
        full.push_back(path);
        auto const run = vone::core::run_captured("ffmpeg", full, 50s);
        // EXPECT rather than ASSERT: a failed generation is reported, but the path is still
        // returned, so the test goes on and fails later on the missing or broken file.
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        return path;
    }

    // A clip of the given size with a tone, H.264 and AAC in MP4 unless told otherwise.
    std::string clip(std::string const& name, std::string const& size, std::vector<std::string> codecs = {})
    {
        // Two generated inputs, a 0.5 s test pattern at 10 frames per second and a 0.5 s sine
        // tone; "-shortest" ends the clip with the shorter of the two streams.
        std::vector<std::string> args = { "-f", "lavfi", "-i", "testsrc2=duration=0.5:rate=10:size=" + size, "-f",
            "lavfi", "-i", "sine=duration=0.5", "-shortest" };
        // The codecs are taken by value so that an empty list can be replaced here by the default
        // H.264 and AAC options.
        if (codecs.empty())
            codecs = { "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac" };
        args.insert(args.end(), codecs.begin(), codecs.end());
        return make(name, args);
    }

    // "codec,width,height" of the first video stream, or "codec" of the first audio stream.
    static std::string probe_stream(std::string const& path, char const* kind)
    {
        // "csv=p=0" prints the values without the section name, comma-separated, such as
        // "h264,1280,720" for video or "aac" for audio.
        std::string const entries = std::string_view(kind) == "v" ? "stream=codec_name,width,height" : "stream=codec_name";
        auto const run = vone::core::run_captured("ffprobe",
            { "-v", "error", "-select_streams", std::string(kind) + ":0", "-show_entries", entries, "-of", "csv=p=0", path },
            30s);
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        auto text = run ? run->standard_output : std::string();
        // Trailing newlines and commas are trimmed so the text compares directly with the expected
        // strings. A failed run yields an empty string.
        while (!text.empty() && (text.back() == '\n' || text.back() == ','))
            text.pop_back();
        return text;
    }

    // The grey levels of an 8 × 8 block in the top-left corner of the first frame.
    static std::string corner(std::string const& path)
    {
        // The crop keeps the top-left 8 × 8 block of the first frame. Raw grey output is one byte
        // per pixel, so a good run gives exactly 64 bytes.
        auto const run = vone::core::run_captured("ffmpeg",
            { "-v", "error", "-i", path, "-frames:v", "1", "-vf", "crop=8:8:0:0", "-f", "rawvideo", "-pix_fmt", "gray",
                "pipe:1" },
            30s);
        EXPECT_TRUE(run && run->success());
        return run ? run->standard_output : std::string();
    }

    static bool is_black(std::string const& pixels)
    {
        // Any size other than 64, including the empty text of a failed run, counts as not black.
        // Each byte must be below 32 to count as black.
        return pixels.size() == 64
            && std::all_of(pixels.begin(), pixels.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
    }

    // A fixed 160 × 90 box at 10 fps and crf 30, with a 0.5 s duration matching the generated
    // clips.
    vone::media::VideoExportRequest export_request(std::string const& input, std::string const& format,
        std::string const& output) const
    {
        vone::media::VideoExportRequest request;
        request.input_path = input;
        request.output_path = (root() / output).string();
        request.format = format;
        request.width = 160;
        request.height = 90;
        request.fps = 10;
        request.crf = 30;
        request.duration_sec = 0.5;
        return request;
    }
};

} // namespace

TEST_F(RealFfmpeg, ProbeModesOfHevcAndOfAnMp3WithItsCover)
{
    auto const hevc = vone::media::probe_media(clip("film.mkv", "64x64",
        { "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-c:a", "aac" }));
    // HEVC video with AAC in Matroska is expected to get the "full" mode.
    EXPECT_EQ(hevc.video_codec, "hevc");
    EXPECT_EQ(hevc.audio_codec, "aac");
    EXPECT_EQ(hevc.recommended_mode, "full");

    // The two "-map" options take the sine as audio and the red frame as video. "attached_pic"
    // marks that single frame as cover art, which the probe must not report as a video stream.
    auto const song = make("song.mp3",
        { "-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i", "color=red:size=64x64:duration=0.1", "-map", "0:a", "-map",
            "1:v", "-frames:v", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic" });
    auto const probed = vone::media::probe_media(song);
    EXPECT_EQ(probed.video_codec, "");
    EXPECT_EQ(probed.audio_codec, "mp3");
    // An MP3 with only cover art counts as audio, with an empty video codec and the "direct" mode;
    // its duration must be within 0.2 s of one second.
    EXPECT_EQ(probed.recommended_mode, "direct");
    EXPECT_NEAR(probed.duration_sec, 1.0, 0.2);
}

TEST_F(RealFfmpeg, ProxiesAreAtMost1280Wide)
{
    // A 1920 × 1080 source is reduced to 1280 × 720, keeping 16:9. A 640 × 480 source keeps its
    // size, so proxies are never enlarged.
    auto const wide = vone::media::build_proxy(clip("wide.mkv", "1920x1080"));
    ASSERT_TRUE(wide) << wide.error().text;
    EXPECT_EQ(probe_stream(*wide, "v"), "h264,1280,720");
    EXPECT_EQ(probe_stream(*wide, "a"), "aac");

    auto const small = vone::media::build_proxy(clip("small.mkv", "640x480"));
    ASSERT_TRUE(small) << small.error().text;
    EXPECT_EQ(probe_stream(*small, "v"), "h264,640,480");
}

TEST_F(RealFfmpeg, AConversionDecodesCleanly)
{
    // AC-3 audio in the source, so the conversion must re-encode the sound to AAC.
    auto const source = clip("film.mkv", "320x240",
        { "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3" });
    for (bool const full : { false, true }) {
        SCOPED_TRACE(full ? "full" : "fast");
        auto const converted = vone::media::convert_media(source, full);
        ASSERT_TRUE(converted) << converted.error().text;
        EXPECT_EQ(probe_stream(*converted, "v"), "h264,320,240");
        EXPECT_EQ(probe_stream(*converted, "a"), "aac");
        // Decoding every frame to the null muxer at error level must print nothing at all, whether
        // the conversion was fast or full.
        auto const decoded = vone::core::run_captured("ffmpeg", { "-v", "error", "-i", *converted, "-f", "null", "-" }, 50s);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->success());
        EXPECT_EQ(decoded->standard_error, "");
    }
}

namespace {

struct ExportCase {
    char const* format;
    char const* output;
    char const* kind;   // "v" or "a": the stream that ffprobe describes
    char const* stream; // as ffprobe describes it
};

// Export tests share a 320 × 240 landscape source in VP9 and Opus, so each export also changes
// codecs.
class RealExport : public RealFfmpeg {
protected:
    std::string landscape()
    {
        return clip("landscape.webm", "320x240", { "-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus" });
    }

    // Each case must finish with ok and the exact French success message, and the probed stream
    // must match the expected text.
    void export_each(std::string const& source, std::vector<ExportCase> const& cases)
    {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.format);
            auto const state = vone::media::run_video_export(export_request(source, c.format, c.output));
            ASSERT_TRUE(state) << state.error().text;
            EXPECT_TRUE(state->ok) << state->message;
            EXPECT_EQ(state->message, "Exportation terminée et vérifiée !");
            auto const output = (root() / c.output).string();
            EXPECT_EQ(probe_stream(output, c.kind), c.stream);
            // For video formats other than GIF, the corner check applies. If a 320 × 240 source is
            // fitted into 160 × 90 it becomes 120 × 90, leaving 20-pixel columns on each side, so
            // the 8 × 8 corner lies inside a black bar.
            if (std::string_view(c.kind) == "v" && std::string_view(c.format) != "gif") {
                EXPECT_TRUE(is_black(corner(output))) << "the picture is centred between bars";
            }
        }
    }
};

} // namespace

TEST_F(RealExport, VideoFormatsFitTheTargetBox)
{
    export_each(landscape(),
        { { "mp4", "out.mp4", "v", "h264,160,90" }, { "mp4_hevc", "out-hevc.mp4", "v", "hevc,160,90" },
            { "webm", "out.webm", "v", "vp9,160,90" } });
    // A portrait source, 240 × 320, must also come out at exactly 160 × 90, with bars at the
    // sides.
    export_each(clip("portrait.mp4", "240x320"), { { "mp4", "portrait-out.mp4", "v", "h264,160,90" } });
}

TEST_F(RealExport, GifAndSoundFormats)
{
    // GIF keeps the 160 × 90 box. MP3 and WAV are checked through their audio codec, "pcm_s16le"
    // for WAV.
    export_each(landscape(),
        { { "gif", "out.gif", "v", "gif,160,90" }, { "mp3", "out.mp3", "a", "mp3" },
            { "wav", "out.wav", "a", "pcm_s16le" } });
}

TEST_F(RealFfmpeg, AClipWithoutSoundHasNoUsableAudio)
{
    // Only a video input is given, so the file has no audio stream at all.
    auto const silent = make("mute.mp4",
        { "-f", "lavfi", "-i", "testsrc2=duration=0.3:rate=10:size=64x64", "-c:v", "libx264", "-preset", "ultrafast" });
    auto const peaks = vone::media::compute_peaks(silent, 16);
    ASSERT_FALSE(peaks);
    // The peak computation must fail with this exact French message instead of returning empty
    // peaks.
    EXPECT_EQ(peaks.error().text, "Aucune piste audio exploitable.");
}
