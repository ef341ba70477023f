// The live route through the runner: a fake ffmpeg for its argument lists, framing and refusals, the
// real one on generated clips for what players receive and for the end of ffmpeg with the stream.
#include "core/command_runner.h"
#include "media_test_env.h"

#include "core/http_response.h"
#include "core/http_socket.h"
#include "core/tcp_connect.h"
#include "media/stream_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts one runner per test, on the first live URL asked for, and reuses it for every later
// request. Its ffmpeg lookup therefore has to follow changes the test makes to the home after it
// has started.
class LiveStream : public vone::test::FakeFfmpegHome {
protected:
    void TearDown() override
    {
        // The runner and any ffmpeg it started are ended first, while the home they were started
        // in still exists.
        m_runner.reset();
        FakeFfmpegHome::TearDown();
    }

    // The runner starts with the test's home and search path, which decide the ffmpeg it finds.
    std::string live_url(fs::path const& path, double start, std::string const& mode)
    {
        if (!m_runner) {
            m_runner = std::make_unique<vone::test::RunnerSession>();
            EXPECT_EQ(m_runner->start({ "--batch" }), "");
        }
        // The runner reads one JSON command per line and answers with one line. The URL is its
        // "value".
        nlohmann::json request { { "id", 1 }, { "cmd", "media_live_url" },
            { "args", { { "filePath", path.string() }, { "startSec", start }, { "mode", mode } } } };
        EXPECT_TRUE(m_runner->write(request.dump() + "\n"));
        // If no line comes back, "{}" has no "value", so the URL is empty and the calls that use
        // it fail.
        auto const reply = nlohmann::json::parse(m_runner->read_line().value_or("{}"));
        return reply.value("value", "");
    }

    static std::uint16_t port_of(std::string const& url) { return static_cast<std::uint16_t>(std::stoi(url.substr(17))); }
    static std::string target_of(std::string const& url) { return url.substr(url.find('/', 7)); }

    // Sends a request for the URL and reads the whole answer, until the server closes.
    static std::string fetch(std::string const& url, std::string const& method = "GET", std::string const& extra = "")
    {
        auto connection = vone::core::tcp_connect("127.0.0.1", port_of(url), 2s);
        EXPECT_TRUE(connection);
        if (!connection)
            return "";
        EXPECT_TRUE(vone::core::send_all(
            connection->get(), method + " " + target_of(url) + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n"));
        std::string answer;
        char buffer[65536];
        // The loop reads until the server closes or stays silent for 30 s; the iteration cap only
        // bounds the loop.
        for (int i = 0; i < 100000; ++i) {
            pollfd entry { connection->get(), POLLIN, 0 };
            if (::poll(&entry, 1, 30000) <= 0)
                break;
            auto const got = ::recv(connection->get(), buffer, sizeof buffer, 0);
            // Live answers close the connection, so end of stream marks the end of the answer.
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        return answer;
    }

    static std::string status_head(std::string const& status)
    {
        // Refusals carry an empty body, no Content-Type and no Vary header, which sets them apart
        // from LIVE_HEAD.
        return "HTTP/1.1 " + status + "\r\nAccess-Control-Allow-Origin: vone://localhost\r\n"
               "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\n\r\n";
    }

    // The processes whose parent is the runner, zombies included.
    std::vector<std::string> runner_children() const
    {
        std::vector<std::string> children;
        auto const parent = std::to_string(m_runner->pid());
        // Each status file gives "Name:" before "PPid:", so the name is already set when the
        // parent matches. A process that disappears mid-scan just yields no lines.
        for (auto const& entry : fs::directory_iterator("/proc")) {
            std::ifstream status(entry.path() / "status");
            std::string line, name;
            while (std::getline(status, line)) {
                if (line.starts_with("Name:"))
                    name = line.substr(6);
                if (line.starts_with("PPid:") && line.substr(6) == parent)
                    children.push_back(name);
            }
        }
        return children;
    }

    void use_real_ffmpeg()
    {
        // Removing the installed script and putting back the system search path makes the runner
        // find the system ffmpeg.
        fs::remove(fake_ffmpeg_path());
        use_real_search_path();
    }

    // A short generated clip with the chosen streams, made by the real ffmpeg.
    fs::path make_clip(std::string const& name, bool video, bool audio, double seconds = 1)
    {
        // The clip's extension chooses its container. The video is 160x120 at 10 fps with a
        // keyframe every 5 frames, and the sound is mono mp3.
        auto const path = root() / name;
        auto const duration = std::to_string(seconds);
        std::vector<std::string> args { "-v", "error", "-y" };
        if (video)
            args.insert(args.end(), { "-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=" + duration });
        if (audio)
            args.insert(args.end(), { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:d=" + duration });
        if (video)
            args.insert(args.end(), { "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5" });
        if (audio)
            args.insert(args.end(), { "-c:a", "libmp3lame", "-ac", "1" });
        args.push_back(path.string());
        auto const run = vone::core::run_captured("ffmpeg", args, 60s);
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        return path;
    }

    std::unique_ptr<vone::test::RunnerSession> m_runner;
};

// The exact head of a live answer, compared byte for byte: chunked, not cached, and closed after
// the body.
std::string const LIVE_HEAD = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccess-Control-Allow-Origin: vone://localhost\r\n"
                              "Vary: Origin\r\nX-Content-Type-Options: nosniff\r\nTransfer-Encoding: chunked\r\n"
                              "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

TEST_F(LiveStream, FakeFfmpegGetsTheArgumentsAndItsOutputIsChunked)
{
    // i * 7 wrapped to a byte gives 40000 bytes of varied, non-text data, zero bytes included, so
    // any byte lost or changed shows.
    std::string data(40000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    write_file(root() / "out.bin", data);
    vone::test::FakeFfmpegScript fake;
    fake.standard_output_file = root() / "out.bin";
    install_fake_ffmpeg(fake);
    auto const clip = root() / "clip.mkv";
    write_file(clip, "not really a film");

    // The installed ffmpeg copies out.bin to its standard output, and the route must relay exactly
    // that.
    auto const answer = fetch(live_url(clip, 0.1, "audio"));
    ASSERT_TRUE(answer.starts_with(LIVE_HEAD)) << answer.substr(0, 300);
    auto const body = answer.substr(LIVE_HEAD.size());
    EXPECT_EQ(vone::core::decode_http_chunks(body), data);
    EXPECT_TRUE(body.ends_with("\r\n0\r\n\r\n"));
    // Size lines: upper-case hexadecimal, no leading zero, at most 8000.
    std::size_t at = 0;
    // Each chunk is a size line, CRLF, the payload and CRLF, so the next size line starts size + 4
    // bytes past this line's end. 40000 bytes above a 0x8000 limit need at least two data chunks.
    for (int chunk = 0; at < body.size() && chunk < 100; ++chunk) {
        auto const line_end = body.find("\r\n", at);
        ASSERT_NE(line_end, std::string::npos);
        auto const line = body.substr(at, line_end - at);
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
        auto const size = std::stoul(line, nullptr, 16);
        EXPECT_LE(size, 0x8000u);
        EXPECT_TRUE(size == 0 || line[0] != '0') << line;
        at = line_end + 2 + size + 2;
    }

    // HEAD is answered like GET, and a Range header changes nothing.
    auto const head_answer = fetch(live_url(clip, 12.5, "full"), "HEAD", "Range: bytes=0-10\r\n");
    // Even a HEAD request receives the whole chunked body.
    EXPECT_EQ(vone::core::decode_http_chunks(head_answer.substr(LIVE_HEAD.size())), data);

    // The URL carries three decimals, so 0.1004 arrives as 0.100 and does not seek; 0.2 does.
    (void)fetch(live_url(clip, 0.1004, "FULL"));
    (void)fetch(live_url(clip, 0.2, "audio"));
    auto const runs = logged_runs();
    // Four runs, one per fetch: 0.1 audio, 12.5 full, 0.1004 "FULL" and 0.2 audio.
    ASSERT_EQ(runs.size(), 4u);
    auto const tail = [](std::string const& video) {
        // Both maps end in '?', so a missing stream is allowed. Sound is always re-encoded to
        // stereo AAC at 192k, and the fragmented MP4 goes to the standard output pipe.
        return bracketed({ "-map", "0:v:0?", "-map", "0:a:0?" }) + video
            + bracketed({ "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-avoid_negative_ts", "make_zero", "-f", "mp4",
                "-movflags", "frag_keyframe+empty_moov+default_base_moof", "pipe:1" });
    };
    // The "file:" prefix has ffmpeg read the path as a local file, whatever characters it holds.
    auto const input = bracketed({ "-fflags", "+genpts+discardcorrupt", "-i", "file:" + clip.string() });
    auto const head = bracketed({ "-hide_banner", "-loglevel", "error" });
    EXPECT_EQ(runs[0], head + input + tail(bracketed({ "-c:v", "copy" })));
    // Seeking comes before the input, and only in full mode is the video re-encoded with libx264.
    EXPECT_EQ(runs[1], head + bracketed({ "-noaccurate_seek", "-ss", "12.500" }) + input
            + tail(bracketed({ "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", "23",
                "-pix_fmt", "yuv420p" })));
    // The upper-case "FULL" gives the copying arguments of the audio run, not those of the full
    // one.
    EXPECT_EQ(runs[2], runs[0]);
    EXPECT_EQ(runs[3], head + bracketed({ "-noaccurate_seek", "-ss", "0.200" }) + input + tail(bracketed({ "-c:v", "copy" })));
}

TEST_F(LiveStream, RefusalsComeInTheirOrder)
{
    auto const missing = root() / "missing.mkv";
    // No ffmpeg anywhere: 503, even for a file that does not exist.
    EXPECT_EQ(fetch(live_url(missing, 0, "audio")), status_head("503 Service Unavailable"));

    // From here ffmpeg is found, so the missing file is the next refusal: ffmpeg is checked before
    // the file, and the file before ffmpeg is started.
    install_fake_ffmpeg({});
    EXPECT_EQ(fetch(live_url(missing, 0, "audio")), status_head("404 Not Found"));

    // An ffmpeg that cannot be executed.
    auto const clip = root() / "clip.mkv";
    write_file(clip, "x");
    // Mode 0644 drops the execute bit, so starting fails with 500 and leaves no child behind, not
    // even a zombie.
    fs::permissions(fake_ffmpeg_path(), fs::perms(0644));
    EXPECT_EQ(fetch(live_url(clip, 0, "audio")), status_head("500 Internal Server Error"));
    EXPECT_TRUE(runner_children().empty());
}

TEST_F(LiveStream, RealFfmpegCopiesTheVideoAndEncodesStereoAac)
{
    use_real_ffmpeg();
    auto const both = make_clip("both.mkv", true, true);
    // ffprobe reads the live URL itself. The h264 video arrives copied, and the mono mp3 arrives
    // as two-channel AAC.
    auto const probe = vone::core::run_captured("ffprobe",
        { "-v", "error", "-show_entries", "stream=codec_type,codec_name,channels", "-of", "compact",
            live_url(both, 0, "audio") },
        60s);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->standard_output,
        "stream|codec_name=h264|codec_type=video\nstream|codec_name=aac|codec_type=audio|channels=2\n");

    for (auto const& [name, video, audio, expected] :
        { std::tuple { "sound.mka", false, true, "stream|codec_type=audio\n" },
            std::tuple { "picture.mkv", true, false, "stream|codec_type=video\n" } }) {
        auto const clip = make_clip(name, video, audio);
        // A listed extension is needed to reach the route: stream the clip under one.
        auto const listed = root() / (std::string(name) + ".mkv");
        fs::rename(clip, listed);
        auto const streams = vone::core::run_captured("ffprobe",
            { "-v", "error", "-show_entries", "stream=codec_type", "-of", "compact", live_url(listed, 0, "full") }, 60s);
        ASSERT_TRUE(streams);
        EXPECT_EQ(streams->standard_output, expected) << name;
    }
}

TEST_F(LiveStream, ClientLeavingEarlyEndsFfmpeg)
{
    use_real_ffmpeg();
    // A 30-second clip keeps ffmpeg running long after the first bytes are read.
    auto const clip = make_clip("long.mkv", true, true, 30);
    auto const url = live_url(clip, 0, "full");
    {
        auto connection = vone::core::tcp_connect("127.0.0.1", port_of(url), 2s);
        ASSERT_TRUE(connection);
        ASSERT_TRUE(vone::core::send_all(connection->get(), "GET " + target_of(url) + " HTTP/1.1\r\n\r\n"));
        char buffer[4096];
        pollfd entry { connection->get(), POLLIN, 0 };
        ASSERT_GT(::poll(&entry, 1, 30000), 0);
        ASSERT_GT(::recv(connection->get(), buffer, sizeof buffer, 0), 0);
        // While the stream is being served, the runner's only child is the ffmpeg process.
        EXPECT_EQ(runner_children(), std::vector<std::string> { "ffmpeg" });
    }
    // Bounded wait for the route to notice, kill and reap.
    for (int i = 0; i < 100 && !runner_children().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(runner_children().empty());
}

} // namespace
