// The ffmpeg job commands as the pages call them, through the command runner; the export's status and
// cancel through its batch mode, where one process keeps the export's record between calls.
#include "core/command_runner.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Each test runs the runner as a child process in a temporary home where a fake ffmpeg can be
// installed. The helpers build both the command-line form and the batch request form.
class VideoCommands : public vone::test::FakeFfmpegHome {
protected:
    static std::string invoke(std::string const& name, std::string const& args = "{}")
    {
        // Returns the raw reply line, so expectations checked against it depend on the exact key
        // order and number formatting the runner prints.
        return vone::test::run_runner({ name, args }).line;
    }

    static std::string request(int id, std::string const& command, json const& args = json::object())
    {
        // A batch request is one JSON object per line with an id that the reply echoes, hence the
        // trailing newline.
        return json { { "id", id }, { "cmd", command }, { "args", args } }.dump() + "\n";
    }

    // The next reply line of the batch, parsed.
    static json next_reply(vone::test::RunnerSession& batch)
    {
        auto const line = batch.read_line();
        EXPECT_TRUE(line) << "no reply line";
        // A missing line gives a null json, so the caller's comparison fails instead of crashing.
        // Text that is not JSON becomes a discarded value.
        return line ? json::parse(*line, nullptr, false) : json();
    }

    json export_args(bool cleanup_input = false) const
    {
        return { { "inputPath", (root() / "recording.webm").string() }, { "outputPath", output().string() },
            { "format", "mp4" }, { "width", 640 }, { "height", 360 }, { "fps", 30 }, { "crf", 23 },
            { "durationSec", 2.0 }, { "cleanupInput", cleanup_input } };
    }
    fs::path output() const { return root() / "film.mp4"; }
};

} // namespace

TEST_F(VideoCommands, AnalysisRepliesAndRejections)
{
    auto const pcm = root() / "canned.pcm";
    // The fake ffmpeg prints these canned bytes on its standard output, so the peaks and the
    // speech result come from them.
    write_file(pcm, std::string("\x01\x00\xff\x7f\x00\x80", 6));
    vone::test::FakeFfmpegScript fake;
    fake.standard_output_file = pcm;
    install_fake_ffmpeg(fake);
    // Three values come back even though 96 bins were asked for.
    EXPECT_EQ(invoke("video_extract_peaks", R"({"inputPath":"/clips/a.mkv","bins":96})"),
        R"({"ok":true,"value":[0.02,0.9999695,1.0]})");
    EXPECT_EQ(invoke("video_detect_speech", R"({"inputPath":"/clips/a.mkv"})"), R"({"ok":true,"value":[]})");
    // Bad arguments are refused while the arguments are decoded, before ffmpeg is looked for. The
    // message names the field, the command and the expected type.
    EXPECT_EQ(invoke("video_extract_peaks", R"({"inputPath":"/clips/a.mkv","bins":-1})"),
        R"({"ok":false,"error":"invalid args `bins` for command `video_extract_peaks`: invalid value: integer `-1`, expected u64"})");
    EXPECT_EQ(invoke("video_export_ffmpeg", json { { "inputPath", "a" } }.dump()),
        R"({"ok":false,"error":"invalid args `outputPath` for command `video_export_ffmpeg`: command video_export_ffmpeg missing required key outputPath"})");

    // With the fake removed, every job command answers the same FFMPEG_MISSING code, including the
    // export with valid arguments.
    fs::remove(fake_ffmpeg_path());
    for (auto const& [name, args] : std::vector<std::pair<std::string, std::string>> {
             { "video_extract_peaks", R"({"inputPath":"/clips/a.mkv","bins":16})" },
             { "video_detect_speech", R"({"inputPath":"/clips/a.mkv"})" },
             { "video_generate_proxy", R"({"inputPath":"/clips/a.mkv"})" },
             { "media_transcode_compatible", R"({"filePath":"/clips/a.mkv","forceFullVideo":false})" },
             { "video_export_ffmpeg", export_args().dump() },
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(invoke(name, args), R"({"ok":false,"error":"FFMPEG_MISSING"})");
    }
}

TEST_F(VideoCommands, ProxyAndConversionAnswerTheCachedPath)
{
    vone::test::FakeFfmpegScript fake;
    // The fake writes 20000 bytes, so the file size shows the returned proxy path is the file the
    // fake wrote.
    fake.output_bytes = 20000;
    install_fake_ffmpeg(fake);
    auto const source = root() / "clip.mkv";
    write_file(source, "12345");
    auto const proxy = vone::test::run_runner({ "video_generate_proxy", json { { "inputPath", source } }.dump() });
    EXPECT_EQ(proxy.exit_status, 0);
    auto const proxy_path = json::parse(proxy.line)["value"].get<std::string>();
    // Proxies go into their own subfolder of the media cache, while conversions sit directly in
    // it.
    EXPECT_EQ(fs::path(proxy_path).parent_path(), data_dir() / "media-cache" / "proxies");
    EXPECT_EQ(fs::file_size(proxy_path), 20000u);
    auto const converted = vone::test::run_runner(
        { "media_transcode_compatible", json { { "filePath", source }, { "forceFullVideo", true } }.dump() });
    auto const converted_path = json::parse(converted.line)["value"].get<std::string>();
    EXPECT_EQ(fs::path(converted_path).parent_path(), data_dir() / "media-cache");
    EXPECT_TRUE(converted_path.ends_with(".mp4"));
}

TEST_F(VideoCommands, TemporaryRecordingsAreWrittenInTheCacheTmpFolder)
{
    // The saved name ends in .x_y, so the extension "..x/y" loses its extra leading dot and its
    // slash becomes an underscore.
    auto const saved = vone::test::run_runner({ "video_save_temp_blob", R"({"bytes":[0,1,2,255],"ext":"..x/y"})" });
    ASSERT_EQ(saved.exit_status, 0) << saved.line;
    auto const path = fs::path(json::parse(saved.line)["value"].get<std::string>());
    EXPECT_EQ(path.parent_path(), data_dir() / "media-cache" / "tmp");
    EXPECT_TRUE(path.filename().string().starts_with("render_"));
    EXPECT_TRUE(path.filename().string().ends_with(".x_y"));
    EXPECT_EQ(read_file(path), std::string("\x00\x01\x02\xff", 4));

    // A file where the folder should be: the write fails with the system's reason.
    fs::remove_all(data_dir() / "media-cache" / "tmp");
    write_file(data_dir() / "media-cache" / "tmp", "in the way");
    // The raw string uses an x delimiter because the expected reply itself contains )".
    EXPECT_EQ(invoke("video_save_temp_blob", R"({"bytes":[1],"ext":"webm"})"),
        R"x({"ok":false,"error":"Écriture temporaire impossible : Not a directory (os error 20)"})x");
}

TEST_F(VideoCommands, ByteArraysThroughTheRunnerArriveExact)
{
    // The arrays are read straight into bytes; what is written must be exactly what was sent.
    auto const pattern = [](std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 13 + i / 256) & 0xff);
        return bytes;
    };
    std::string every_value;
    for (int value = 0; value < 256; ++value)
        every_value.push_back(static_cast<char>(value));
    std::pair<char const*, std::string> const cases[] = {
        { "empty", "" },
        { "one byte", std::string(1, '\0') },
        { "every byte value", every_value },
        { "1 MiB", pattern(1 << 20) },
        { "odd length", pattern(100001) },
    };
    vone::test::RunnerSession batch;
    // start returns an empty string when the process started.
    ASSERT_EQ(batch.start({ "--batch" }), "");
    int id = 0;
    for (auto const& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        json numbers = json::array();
        for (auto const c : bytes)
            numbers.push_back(static_cast<unsigned char>(c));
        // Each request gets a new id and its reply is read before the next request, so each reply
        // belongs to the request just sent.
        ASSERT_TRUE(batch.write(request(++id, "video_save_temp_blob", { { "bytes", numbers }, { "ext", "webm" } })));
        auto const reply = next_reply(batch);
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        EXPECT_EQ(read_file(reply["value"].get<std::string>()), bytes);
    }
    // Closing the input ends the batch, which should then exit with status 0.
    batch.close_input();
    EXPECT_EQ(batch.wait_exit(), 0);
    // The command-line form reads its arguments the same way.
    auto const saved = vone::test::run_runner({ "video_save_temp_blob", R"({"ext":"webm","bytes":[ 255 , 0,7 ]})" });
    ASSERT_EQ(saved.exit_status, 0) << saved.line;
    EXPECT_EQ(read_file(json::parse(saved.line)["value"].get<std::string>()), std::string("\xff\x00\x07", 3));
}

TEST_F(VideoCommands, AFreshProcessHasAnEmptyRecordAndACancelMarksIt)
{
    // A fresh process starts with the zeroed record, compared here in the order the runner prints
    // its keys.
    EXPECT_EQ(invoke("video_export_status"),
        R"({"ok":true,"value":{"running":false,"cancelled":false,"progress_pct":0.0,"elapsed_sec":0.0,)"
        R"("finished":false,"ok":false,"output_path":"","message":""}})");

    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    ASSERT_TRUE(batch.write(request(1, "video_export_cancel")));
    // Cancelling with nothing running answers false, yet it still marks the record cancelled with
    // a message, as the next status shows.
    EXPECT_EQ(next_reply(batch), json::parse(R"({"id":1,"ok":true,"value":false})"));
    ASSERT_TRUE(batch.write(request(2, "video_export_status")));
    // This reply went through nlohmann::json, which stores object keys sorted, so dump prints them
    // in alphabetical order, unlike the raw line above.
    EXPECT_EQ(next_reply(batch).dump(),
        R"({"id":2,"ok":true,"value":{"cancelled":true,"elapsed_sec":0.0,"finished":false,"message":"Annulation en cours…",)"
        R"("ok":false,"output_path":"","progress_pct":0.0,"running":false}})");
    EXPECT_EQ(batch.wait_exit(), 0);
}

TEST_F(VideoCommands, ExportProgressAndCancelThroughTheBatch)
{
    write_file(root() / "recording.webm", "recording");
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 5000;
    // out_time_us=300000 is 0.3 s of the 2.0 s durationSec in export_args, so the progress reads
    // 15 %.
    fake.progress_lines = { "frame=3", "out_time_us=300000", "progress=continue" };
    // Lingering keeps the fake running, so the cancel arrives while the export is still in
    // progress.
    fake.linger_sec = 30;
    install_fake_ffmpeg(fake);

    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    // The export's own reply, with id 1, comes only when the job ends, so the status requests are
    // answered while it runs.
    ASSERT_TRUE(batch.write(request(1, "video_export_ffmpeg", export_args())));
    json status;
    int id = 2;
    // Polls at most 2000 times, 10 ms apart, until the progress line has been read. The id check
    // keeps each status paired with its request.
    for (; id < 2002; ++id) {
        ASSERT_TRUE(batch.write(request(id, "video_export_status")));
        status = next_reply(batch);
        ASSERT_EQ(status["id"], id);
        if (status["value"]["message"] == "Encodage 15 %…")
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(status["value"]["running"], true);
    EXPECT_EQ(status["value"]["progress_pct"], 15.0);
    EXPECT_EQ(status["value"]["output_path"], output().string());

    ASSERT_TRUE(batch.write(request(++id, "video_export_cancel")));
    json cancel;
    json exported;
    // The export's final reply and the cancel's reply come in no fixed order, so they are told
    // apart by id.
    for (int i = 0; i < 2; ++i) {
        auto const reply = next_reply(batch);
        (reply["id"] == 1 ? exported : cancel) = reply;
    }
    EXPECT_EQ(cancel, (json { { "id", id }, { "ok", true }, { "value", true } }));
    ASSERT_EQ(exported["ok"], true) << exported.dump();
    EXPECT_EQ(exported["value"]["cancelled"], true);
    EXPECT_EQ(exported["value"]["finished"], true);
    EXPECT_EQ(exported["value"]["running"], false);
    EXPECT_EQ(exported["value"]["message"], "Exportation annulée par l’utilisateur.");
    // The cancelled export leaves no output file behind.
    EXPECT_FALSE(fs::exists(output()));
    // The recording is not one of the temporary folder's, so it stays.
    EXPECT_TRUE(fs::exists(root() / "recording.webm"));

    ASSERT_TRUE(batch.write(request(++id, "video_export_status")));
    // Once the job has ended, status reports the same record the export replied with.
    EXPECT_EQ(next_reply(batch)["value"], exported["value"]);
    EXPECT_EQ(batch.wait_exit(), 0);
}
