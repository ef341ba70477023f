/*
 * Exercises the video export against a fake ffmpeg that the FakeFfmpegHome fixture installs. It
 * checks how ffmpeg's progress lines are parsed and turned into a percentage, and the final state
 * record. That record is both returned and published through current_export_state. It also covers
 * cancellation while ffmpeg runs or before it starts, failures before encoding starts, and which
 * inputs get deleted afterwards. States are compared as JSON text with the elapsed time zeroed, so
 * any change in field order, values or message wording shows up as a string difference. SetUp
 * resets the shared export record, so the tests do not depend on each other's order.
 */
#include "media/media_cache.h"
#include "media/temp_blob.h"
#include "media/video_export.h"
#include "media/video_export_internal.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using vone::media::cancel_video_export;
using vone::media::current_export_state;
using vone::media::run_video_export;
using vone::media::VideoExportRequest;
using vone::media::VideoExportState;
namespace fs = std::filesystem;

TEST(ExportProgress, ReadsOutTimeLinesAndKeepsThePercentageInItsRange)
{
    struct Line {
        char const* line;
        std::optional<double> micros;
    };
    // Only a line that begins exactly with the key "out_time_us=" is read. Spaces around the
    // value, a minus sign and exponent notation are accepted. A non-number or trailing junk yields
    // nullopt rather than a partial number.
    Line const lines[] = {
        { "out_time_us=1500000", 1500000 },
        { "out_time_us= 42 ", 42 },
        { "out_time_us=-5", -5 },
        { "out_time_us=1e3", 1000 },
        { "out_time_us=N/A", std::nullopt },
        { "out_time_us=", std::nullopt },
        { "out_time_us=12abc", std::nullopt },
        { "out_time_ms=5", std::nullopt },
        { " out_time_us=5", std::nullopt },
        { "progress=continue", std::nullopt },
    };
    for (auto const& c : lines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(vone::media::progress_micros(c.line), c.micros);
    }

    struct Percent {
        double micros;
        double duration;
        double expected;
    };
    // The percent is clamped to the 0 to 99 range while the export runs: 5e6 µs of a 2 s duration
    // would be 250 but gives 99. The three cases of 1e5 µs that expect 20 fit a duration of 0, -3
    // or 0.4 being raised to 0.5 s, since 0.1 s of 0.5 s is 20.
    Percent const percents[] = {
        { 1e6, 2, 50 }, { -5, 2, 0 }, { 5e6, 2, 99 }, { 1e5, 0, 20 }, { 1e5, -3, 20 }, { 1e5, 0.4, 20 }, { 0, 10, 0 },
    };
    for (auto const& c : percents) {
        SCOPED_TRACE(c.micros);
        EXPECT_DOUBLE_EQ(vone::media::progress_percent(c.micros, c.duration), c.expected);
    }
}

namespace {

class VideoExport : public vone::test::FakeFfmpegHome {
protected:
    // duration_sec is what the progress percent is computed against: 850000 µs over 2 s gives the
    // 42.5 expected in ProgressThenCancelWhileFfmpegRuns. cleanup_input defaults to false, so no
    // test deletes its input unless it asks to.
    VideoExportRequest request(bool cleanup_input = false) const
    {
        VideoExportRequest r;
        r.input_path = input().string();
        r.output_path = output().string();
        r.format = "mp4";
        r.width = 640;
        r.height = 360;
        r.fps = 30;
        r.crf = 23;
        r.duration_sec = 2;
        r.cleanup_input = cleanup_input;
        return r;
    }
    fs::path input() const { return root() / "recording.webm"; }
    fs::path output() const { return root() / "film.mp4"; }

    // The state is taken by value, so zeroing elapsed_sec leaves the caller's copy as it was, and
    // checks on the real elapsed time can still be made on it.
    static std::string json(VideoExportState state)
    {
        state.elapsed_sec = 0; // the one field that depends on the machine's speed
        return vone::core::OrderedJson(state).dump();
    }

    void SetUp() override
    {
        FakeFfmpegHome::SetUp();
        vone::media::internal::reset_export_state(); // each test starts from a fresh process's record
    }

    // Waits, at most 20 seconds, until a running export has reported its progress.
    static VideoExportState first_progress()
    {
        // 2000 polls of 10 ms bound the wait. The loop returns the first state that is running and
        // has moved past the start message. On timeout it returns whatever state is current, so
        // the assertions fail on that state instead of the test hanging.
        for (int i = 0; i < 2000; ++i) {
            auto const state = current_export_state();
            if (state.running && state.message != "Encodage FFmpeg démarré…")
                return state;
            std::this_thread::sleep_for(10ms);
        }
        return current_export_state();
    }
};

} // namespace

// Success needs exit status 0, no signal and strictly more than 1000 bytes of output: 1001 passes
// and 1000 fails. A failed run reports 0 % even though the fake printed 0.7 s of progress (35 % of
// 2 s), while a successful run reports 100 %.
TEST_F(VideoExport, TheOutcomeFollowsTheExitStatusAndTheOutputSize)
{
    struct Case {
        char const* name;
        std::size_t output_bytes;
        int exit_code;
        bool kill_itself;
        bool ok;
    };
    Case const cases[] = {
        { "1001 bytes", 1001, 0, false, true },
        { "1000 bytes", 1000, 0, false, false },
        { "no output", 0, 0, false, false },
        { "ffmpeg failed", 5000, 1, false, false },
        { "ffmpeg killed", 5000, 0, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is removed between cases so that the existence check at the end reflects only
        // the current case's fake ffmpeg.
        fs::remove(output());
        vone::test::FakeFfmpegScript fake;
        fake.output_bytes = c.output_bytes;
        fake.exit_code = c.exit_code;
        fake.kill_itself = c.kill_itself;
        fake.progress_lines = { "out_time_us=700000", "progress=end" };
        install_fake_ffmpeg(fake);
        auto const state = run_video_export(request());
        // A failed encoding still comes back as a value with ok false. The error branch of the
        // Result is used only for failures before encoding, as FailuresBeforeEncoding shows.
        ASSERT_TRUE(state) << state.error().text;
        std::string const expected = c.ok
            ? R"({"running":false,"cancelled":false,"progress_pct":100.0,"elapsed_sec":0.0,"finished":true,"ok":true,)"
              R"("output_path":")" + output().string() + R"(","message":"Exportation terminée et vérifiée !"})"
            : R"({"running":false,"cancelled":false,"progress_pct":0.0,"elapsed_sec":0.0,"finished":true,"ok":false,)"
              R"("output_path":")" + output().string() + R"(","message":"Échec lors de l’encodage FFmpeg."})";
        EXPECT_EQ(json(*state), expected);
        EXPECT_GE(state->elapsed_sec, 0);
        // The published record must equal the returned one, so anything polling
        // current_export_state sees the same final outcome.
        EXPECT_EQ(json(current_export_state()), expected);
        // A failed export's partial output stays for the user to look at.
        EXPECT_EQ(fs::exists(output()), c.output_bytes > 0);
    }
}

TEST_F(VideoExport, ProgressThenCancelWhileFfmpegRuns)
{
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 5000;
    // The frame line and the N/A value are ignored, and only 850000 µs counts: 0.85 s of 2 s is
    // 42.5 %. linger_sec keeps the fake alive for 30 s, so only a kill can end it within the 20 s
    // bound checked below.
    fake.progress_lines = { "frame=12", "out_time_us=N/A", "out_time_us=850000", "progress=continue" };
    fake.linger_sec = 30;
    install_fake_ffmpeg(fake);
    std::optional<vone::Result<VideoExportState>> result;
    std::thread exporter([&] { result.emplace(run_video_export(request())); });

    auto const running = first_progress();
    EXPECT_TRUE(running.running);
    EXPECT_FALSE(running.finished);
    EXPECT_DOUBLE_EQ(running.progress_pct, 42.5);
    EXPECT_EQ(running.message, "Encodage 43 %…"); // halves go away from zero
    EXPECT_GE(running.elapsed_sec, 0);

    auto const started = std::chrono::steady_clock::now();
    EXPECT_TRUE(cancel_video_export());
    exporter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // result is written by the exporter thread, so it is read only after the join.
    ASSERT_TRUE(result && *result) << (*result).error().text;
    EXPECT_EQ(json(**result),
        R"({"running":false,"cancelled":true,"progress_pct":0.0,"elapsed_sec":0.0,"finished":true,"ok":false,)"
        R"("output_path":")" + output().string() + R"(","message":"Exportation annulée par l’utilisateur."})");
    // Unlike a failed export, whose partial output is kept, a cancelled export leaves no output
    // file.
    EXPECT_FALSE(fs::exists(output()));
    // The id was forgotten: a second cancel finds nothing to kill.
    EXPECT_FALSE(cancel_video_export());
}

TEST_F(VideoExport, ACancelBeforeFfmpegStartsStillEndsAsCancelled)
{
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 5000;
    install_fake_ffmpeg(fake);
    bool reply = true;
    // The internal overload runs the given hook before ffmpeg starts. The cancel then returns
    // false because there is no process to kill yet. The request is still honoured: ffmpeg runs to
    // its end, and the export is then reported as cancelled and its output removed.
    auto const state = vone::media::internal::run_video_export(request(), [&] { reply = cancel_video_export(); });
    EXPECT_FALSE(reply);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_TRUE(state->cancelled);
    EXPECT_EQ(state->message, "Exportation annulée par l’utilisateur.");
    EXPECT_EQ(logged_runs().size(), 1u); // ffmpeg ran to its end
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(VideoExport, FailuresBeforeEncoding)
{
    // This is the record of a process where no export has begun. A missing ffmpeg is reported
    // without touching the record, so the record stays unfinished.
    auto const initial
        = R"({"running":false,"cancelled":false,"progress_pct":0.0,"elapsed_sec":0.0,"finished":false,"ok":false,)"
          R"("output_path":"","message":""})";
    write_file(input(), "recording");
    auto const missing = run_video_export(request(true));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "FFMPEG_MISSING");
    EXPECT_EQ(json(current_export_state()), initial);

    // An ffmpeg that cannot start leaves a finished record, not one that says "running" for ever.
    write_file(fake_ffmpeg_path(), "not a program");
    // Mode 0644 has no execute bit, so the spawn fails with EACCES, which is 13 on Linux. That
    // error text becomes both the returned error and the message of a finished record.
    fs::permissions(fake_ffmpeg_path(), fs::perms(0644));
    auto const not_started = run_video_export(request(true));
    ASSERT_FALSE(not_started);
    EXPECT_EQ(not_started.error().text, "Démarrage FFmpeg impossible : Permission denied (os error 13)");
    EXPECT_EQ(json(current_export_state()),
        R"({"running":false,"cancelled":false,"progress_pct":0.0,"elapsed_sec":0.0,"finished":true,"ok":false,)"
        R"("output_path":")" + output().string()
            + R"x(","message":"Démarrage FFmpeg impossible : Permission denied (os error 13)"})x");
    // The input survives although cleanup was requested, because the export never reached
    // encoding.
    EXPECT_TRUE(fs::exists(input()));
}

// Cleanup deletes the input only when it was asked for and the input is a file inside
// temp_blob_dir. A path that passes through the folder but resolves outside it is kept, and so is
// a symbolic link in the folder. The user's file must keep its content in every case.
TEST_F(VideoExport, OnlyARecordingInTheTemporaryFolderIsCleanedUp)
{
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 5000;
    install_fake_ffmpeg(fake);
    auto const tmp = fs::path(vone::media::temp_blob_dir());
    auto const user_file = root() / "holiday.webm";
    enum class Kind { Recording, UserFile, Link };
    struct Case {
        char const* name;
        fs::path input;
        Kind kind;
        bool cleanup;
        bool input_deleted;
    };
    Case const cases[] = {
        { "a recording", tmp / "render_1.webm", Kind::Recording, true, true },
        { "a recording kept on request", tmp / "render_2.webm", Kind::Recording, false, false },
        { "a user's file", user_file, Kind::UserFile, true, false },
        { "a path through the folder that leads out", tmp / ".." / ".." / ".." / ".." / "holiday.webm", Kind::UserFile,
            true, false },
        { "a link in the folder to a user's file", tmp / "render_3.webm", Kind::Link, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's file is rewritten in every iteration, so a wrong deletion in one case cannot
        // hide a failure in the next.
        write_file(user_file, "the user's own");
        fs::create_directories(tmp);
        if (c.kind == Kind::Link)
            fs::create_symlink(user_file, c.input);
        else if (c.kind == Kind::Recording)
            write_file(c.input, "recording");
        auto r = request(c.cleanup);
        r.input_path = c.input.string();
        ASSERT_TRUE(run_video_export(r));
        // symlink_status looks at the link itself, not its target, so a link left in place counts
        // as existing even if it were dangling.
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.input)), c.input_deleted);
        EXPECT_EQ(read_file(user_file), "the user's own");
    }
}

// The extension is filtered byte by byte. Leading dots are dropped, and each other byte that is
// not an ASCII letter or digit becomes '_'. For example, "../../etc" loses its first two dots, and
// the remaining "/../" gives "____". "é" is two UTF-8 bytes and so gives two underscores. An empty
// extension still leaves the dot.
TEST(TempBlob, NamesKeepOnlyLettersAndDigitsOfTheExtension)
{
    struct Case {
        char const* ext;
        char const* name;
    };
    Case const cases[] = {
        { "webm", "render_42.webm" },
        { ".webm", "render_42.webm" },
        { "...webm", "render_42.webm" },
        { "x/y", "render_42.x_y" },
        { "../../etc", "render_42.____etc" },
        { "mp4\n", "render_42.mp4_" },
        { "é", "render_42.__" },
        { "", "render_42." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(vone::media::temp_blob_name(42, c.ext), c.name);
    }
    // A negative number is clamped to 0 in the name.
    EXPECT_EQ(vone::media::temp_blob_name(-5, "webm"), "render_0.webm");
}
