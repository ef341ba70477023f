// Every ffmpeg command line of the media jobs, exactly, as a fake ffmpeg receives it.
#include "media/audio_analysis.h"
#include "media/media_cache.h"
#include "media/media_convert.h"
#include "media/media_probe.h"
#include "media/video_export.h"
#include "media_test_env.h"

#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FfmpegArguments : public vone::test::FakeFfmpegHome { };

// The input path holds a space and must still arrive inside a single argument, with no quoting
// added.
vone::media::VideoExportRequest export_request(std::string format, std::uint32_t fps = 30, std::uint32_t crf = 23)
{
    vone::media::VideoExportRequest request;
    request.input_path = "/tmp/in put.webm";
    request.output_path = "/films/out.file";
    request.format = std::move(format);
    request.width = 640;
    request.height = 360;
    request.fps = fps;
    request.crf = crf;
    request.duration_sec = 2;
    return request;
}

// Fits the picture within 640x360 while keeping its aspect ratio, then pads it, centred, to
// exactly that size.
std::string const SCALE
    = "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2";

// Every export shares this frame: overwrite, a "file:" input, the format's own arguments, progress
// on standard output without stats, and the "file:" output last.
std::vector<std::string> export_list(std::vector<std::string> format_args)
{
    std::vector<std::string> args = { "-y", "-i", "file:/tmp/in put.webm" };
    args.insert(args.end(), format_args.begin(), format_args.end());
    args.insert(args.end(), { "-progress", "pipe:1", "-nostats", "file:/films/out.file" });
    return args;
}

// Rate and quality are passed as text so the clamp cases can state the clamped values they expect.
std::vector<std::string> h264(std::string const& rate, std::string const& quality)
{
    return export_list({ "-vf", SCALE, "-r", rate, "-c:v", "libx264", "-preset", "veryfast", "-crf", quality,
        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" });
}

} // namespace

TEST_F(FfmpegArguments, EveryJobPassesItsExactList)
{
    // The name contains ';' and "$(x)" and must reach ffmpeg verbatim as one argument after
    // "file:".
    auto const source = (root() / "my clip; $(x).mkv").string();
    write_file(source, "source");
    auto const cache = (data_dir() / "media-cache").string();
    auto const proxy = cache + "/proxies/" + vone::media::proxy_file_name(source, 6);
    auto const fast = cache + "/" + vone::media::conversion_file_name(source, 6, "fast");
    auto const full = cache + "/" + vone::media::conversion_file_name(source, 6, "full");

    struct Case {
        Case(char const* name_, std::function<void()> run_, std::vector<std::string> expected_,
            std::string written_beside_ = {})
            : name(name_)
            , run(std::move(run_))
            , expected(std::move(expected_))
            , written_beside(std::move(written_beside_))
        {
        }
        char const* name;
        std::function<void()> run;
        std::vector<std::string> expected;
        std::string written_beside; // the job's final output, which ffmpeg writes under a temporary name
    };
    // The clamp rows show that for mp4 a rate of 5 becomes 15 and 120 becomes 60, and crf 0
    // becomes 12 and 51 becomes 36. The gif filter rate is 24 for 30 and 120 and 8 for 5. The
    // uppercase "MP4" yields exactly the same h264 list as "mp4".
    Case const cases[] = {
        { "probe", [&] { vone::media::probe_media(source); }, { "-hide_banner", "-i", "file:" + source } },
        { "pcm", [&] { (void)vone::media::compute_peaks(source, 16); },
            { "-i", "file:" + source, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "pipe:1" } },
        { "proxy", [&] { (void)vone::media::build_proxy(source); },
            { "-y", "-i", "file:" + source, "-vf", "scale='min(1280,iw)':-2", "-c:v", "libx264", "-preset", "ultrafast",
                "-crf", "26", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k" },
            proxy },
        { "fast conversion", [&] { (void)vone::media::convert_media(source, false); },
            { "-y", "-i", "file:" + source, "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-movflags",
                "+faststart" },
            fast },
        { "full conversion", [&] { (void)vone::media::convert_media(source, true); },
            { "-y", "-i", "file:" + source, "-c:v", "libx264", "-preset", "veryfast", "-crf", "22", "-pix_fmt", "yuv420p",
                "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-movflags", "+faststart" },
            full },
        { "gif", [&] { (void)vone::media::run_video_export(export_request("gif")); },
            export_list({ "-vf", SCALE + ",fps=24,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse" }) },
        { "mp3", [&] { (void)vone::media::run_video_export(export_request("mp3")); },
            export_list({ "-vn", "-c:a", "libmp3lame", "-b:a", "256k" }) },
        { "wav", [&] { (void)vone::media::run_video_export(export_request("wav")); },
            export_list({ "-vn", "-c:a", "pcm_s16le" }) },
        { "webm", [&] { (void)vone::media::run_video_export(export_request("webm")); },
            export_list({ "-vf", SCALE, "-r", "30", "-c:v", "libvpx-vp9", "-crf", "23", "-b:v", "0", "-c:a",
                "libopus" }) },
        { "mp4_hevc", [&] { (void)vone::media::run_video_export(export_request("mp4_hevc")); },
            export_list({ "-vf", SCALE, "-r", "30", "-c:v", "libx265", "-preset", "fast", "-crf", "23", "-pix_fmt",
                "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" }) },
        { "mp4", [&] { (void)vone::media::run_video_export(export_request("mp4")); }, h264("30", "23") },
        { "MP4 is not mp4 but takes the same list", [&] { (void)vone::media::run_video_export(export_request("MP4")); },
            h264("30", "23") },
        { "mov", [&] { (void)vone::media::run_video_export(export_request("mov")); }, h264("30", "23") },
        { "low clamps", [&] { (void)vone::media::run_video_export(export_request("mp4", 5, 0)); }, h264("15", "12") },
        { "high clamps", [&] { (void)vone::media::run_video_export(export_request("mp4", 120, 51)); },
            h264("60", "36") },
        { "gif rate, low", [&] { (void)vone::media::run_video_export(export_request("gif", 5)); },
            export_list({ "-vf", SCALE + ",fps=8,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse" }) },
        { "gif rate, high", [&] { (void)vone::media::run_video_export(export_request("gif", 120)); },
            export_list({ "-vf", SCALE + ",fps=24,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse" }) },
    };
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 20000;
    install_fake_ffmpeg(fake);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log leaves only this case's run in it, and clearing the cache keeps an
        // earlier case's output from being found there.
        fs::remove(argument_log());
        fs::remove_all(cache);
        c.run();
        auto const runs = logged_runs();
        // Each job must start ffmpeg exactly once.
        ASSERT_EQ(runs.size(), 1u);
        if (c.written_beside.empty()) {
            EXPECT_EQ(runs[0], bracketed(c.expected));
            continue;
        }
        // Jobs with written_beside get one more argument, the temporary output; rfind('[') splits
        // off that last bracketed entry, and the rest must match the expected list.
        auto const at = runs[0].rfind('[');
        EXPECT_EQ(runs[0].substr(0, at), bracketed(c.expected));
        // Drops the four-character extension to get the stem; the temporary must be "<stem>.part-"
        // followed by a name ending in ".mp4", and the final file must exist after the run.
        auto const stem = c.written_beside.substr(0, c.written_beside.size() - 4);
        auto const temporary = runs[0].substr(at);
        EXPECT_TRUE(temporary.starts_with("[" + stem + ".part-") && temporary.ends_with(".mp4]")) << temporary;
        EXPECT_TRUE(fs::exists(c.written_beside));
    }
}
