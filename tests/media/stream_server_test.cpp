// The local stream server as the pages reach it: URLs from the runner, then curl and raw sockets on
// the loopback interface.
#include "core/command_runner.h"
#include "core/loopback_client.h"
#include "media_test_env.h"

#include "core/http_socket.h"
#include "media/stream_request.h"
#include "core/tcp_connect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vone::test::RunnerSession;

void put_file(fs::path const& path, std::string const& bytes)
{
    // Binary mode keeps the bytes exact, and an empty text leaves an empty file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// One runner for the whole suite: the server lives as long as it does, like in the program.
class StreamServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X's to make a fresh folder. The folder and the runner live in
        // statics for the whole suite.
        char pattern[] = "/tmp/vone-stream-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_folder = new fs::path(pattern);
        s_runner = new RunnerSession();
        // A successful start returns an empty text.
        ASSERT_EQ(s_runner->start({ "--batch" }), "");
        std::string bytes;
        // Byte i is 'a' + i % 26, so byte 26 is 'a' again; bytes_of rebuilds the same pattern for
        // any range.
        for (int i = 0; i < 1000; ++i)
            bytes.push_back(static_cast<char>('a' + i % 26));
        put_file(folder() / "clip.mkv", bytes);
        // An upper-case extension, an empty file and a name with "+" and a space check type lookup
        // and path encoding. A ".txt" name and a bare ".mp4" name must be refused. A folder and a
        // FIFO with served names must not be served.
        put_file(folder() / "song.MP3", "ID3");
        put_file(folder() / "empty.mp4", "");
        put_file(folder() / "a+b c.mp4", "plus");
        put_file(folder() / "notes.txt", "text");
        put_file(folder() / ".mp4", "hidden");
        fs::create_directories(folder() / "folder.mp4");
        ASSERT_EQ(::mkfifo((folder() / "pipe.mp4").c_str(), 0600), 0);
    }

    static void TearDownTestSuite()
    {
        // The runner is deleted before its folder is removed.
        delete s_runner;
        fs::remove_all(*s_folder);
        delete s_folder;
    }

    static fs::path const& folder() { return *s_folder; }

    static nlohmann::json call(std::string const& command, nlohmann::json const& args)
    {
        // The id rises over the whole suite. Each request is one JSON line, and the next line read
        // is taken as its reply. A missing reply parses as an empty object.
        static int id = 0;
        nlohmann::json request { { "id", ++id }, { "cmd", command }, { "args", args } };
        EXPECT_TRUE(s_runner->write(request.dump() + "\n"));
        auto const line = s_runner->read_line();
        EXPECT_TRUE(line);
        return nlohmann::json::parse(line.value_or("{}"));
    }

    static std::string url_of(fs::path const& path)
    {
        auto const reply = call("media_stream_url", { { "filePath", path.string() } });
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        // A reply without "value" gives an empty URL.
        return reply.value("value", "");
    }

    static std::uint16_t port()
    {
        auto const url = url_of(folder() / "clip.mkv");
        auto const colon = url.find(':', 7);
        return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
    }

    static std::string token()
    {
        auto const url = url_of(folder() / "clip.mkv");
        // The token is taken to the end of the URL, since the runner puts it as the last
        // parameter.
        return url.substr(url.find("token=") + 6);
    }

    // curl's view: the head (-D) and the body, one after the other.
    static std::string curl(std::vector<std::string> args)
    {
        // "-D -" writes the received head to standard output ahead of the body, so one text holds
        // both, as the expected values are built. A run that fails to start gives an empty text.
        args.insert(args.begin(), { "-s", "--max-time", "20", "-D", "-" });
        auto const run = vone::core::run_captured("curl", args, 30s);
        EXPECT_TRUE(run);
        return run ? run->standard_output : "";
    }

    // A raw exchange: the parts are sent with a pause between them, then everything is read until the
    // server closes.
    static std::string exchange(std::vector<std::string> const& parts)
    {
        // Each call asks the runner for the port again, with a 2 s limit on connecting.
        auto connection = vone::core::tcp_connect("127.0.0.1", port(), 2s);
        EXPECT_TRUE(connection);
        if (!connection)
            return "";
        for (auto const& part : parts) {
            EXPECT_TRUE(vone::core::send_all(connection->get(), part));
            std::this_thread::sleep_for(30ms); // separate segments, the case being tested
        }
        std::string answer;
        char buffer[4096];
        // Reading stops when the server closes (recv returns 0), on an error, or after 15 s with
        // nothing to read, at most 1000 reads of 4096 bytes.
        for (int i = 0; i < 1000; ++i) {
            pollfd entry { connection->get(), POLLIN, 0 };
            if (::poll(&entry, 1, 15000) <= 0)
                break;
            auto const got = ::recv(connection->get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        return answer;
    }

    // For example, bytes_of(990, 10) starts at 990 % 26 = 2 and gives "cdefghijkl".
    static std::string bytes_of(std::size_t first, std::size_t count)
    {
        std::string bytes;
        for (std::size_t i = first; i < first + count; ++i)
            bytes.push_back(static_cast<char>('a' + i % 26));
        return bytes;
    }

    static RunnerSession* s_runner;
    static fs::path* s_folder;
};

RunnerSession* StreamServer::s_runner = nullptr;
fs::path* StreamServer::s_folder = nullptr;

// Only 200 and 206 are built. The range text is used only for 206, so for 200 cases any value is
// ignored.
std::string file_head(int status, std::string const& type, std::size_t length, std::string const& range,
    std::string const& origin = "vone://localhost")
{
    std::string head = status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
    head += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    if (status == 206)
        head += "Content-Range: bytes " + range + "\r\n";
    head += "Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: " + origin
        + "\r\nVary: Origin\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    return head;
}

// The 403 head closes the connection; the 404 head has no Connection line.
std::string const FORBIDDEN = "HTTP/1.1 403 Forbidden\r\nAccess-Control-Allow-Origin: vone://localhost\r\n"
                              "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
std::string const NOT_FOUND = "HTTP/1.1 404 Not Found\r\nAccess-Control-Allow-Origin: vone://localhost\r\n"
                              "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\n\r\n";

TEST_F(StreamServer, UrlsAreStableAndLiveUrlsNormaliseTheirArguments)
{
    auto const url = url_of(folder() / "clip.mkv");
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(port()) + "/stream?path="
            + vone::media::encode_stream_path((folder() / "clip.mkv").string()) + "&token=" + token());
    // Normalised as by live_url: -3 becomes 0.000 and "FULL" becomes audio mode.
    auto const live = call("media_live_url", { { "filePath", "/v/a.mkv" }, { "startSec", -3 }, { "mode", "FULL" } });
    EXPECT_EQ(live.value("value", ""),
        "http://127.0.0.1:" + std::to_string(port()) + "/live?path=%2Fv%2Fa.mkv&t=0.000&mode=audio&token=" + token());
    auto const bad = call("media_live_url", { { "filePath", "/v/a.mkv" }, { "startSec", "x" }, { "mode", "full" } });
    // A start that is not a number makes the command fail instead of being read as 0.
    EXPECT_EQ(bad.value("ok", true), false);
}

TEST_F(StreamServer, RangeTableOnAThousandBytes)
{
    struct Case {
        std::string range;
        int status;
        std::size_t first;
        std::size_t length;
    } const cases[] = {
        { "", 200, 0, 1000 },
        { "bytes=0-", 206, 0, 1000 },
        { "bytes=0-99", 206, 0, 100 },
        { "bytes=990-", 206, 990, 10 },
        { "bytes=500-100", 200, 0, 1000 },
        { "bytes=-100", 206, 900, 100 },
        { "bytes=-0", 200, 0, 1000 },
        { "bytes=abc", 206, 0, 1000 },
        { "items=0-10", 200, 0, 1000 },
        { "bytes=5000-", 206, 999, 1 },
        { "bytes=0-1,5-9", 206, 0, 1000 },
    };
    auto const url = url_of(folder() / "clip.mkv");
    for (auto const& c : cases) {
        std::vector<std::string> args { url };
        // The Range header is sent only for non-empty cases.
        if (!c.range.empty())
            args.insert(args.begin(), { "-H", "Range: " + c.range });
        // For the suffix case this is "900-999/1000".
        auto const range_text = std::to_string(c.first) + "-" + std::to_string(c.first + c.length - 1) + "/1000";
        EXPECT_EQ(curl(args), file_head(c.status, "video/x-matroska", c.length, range_text) + bytes_of(c.first, c.length))
            << c.range;
    }
}

TEST_F(StreamServer, EmptyFileHeadMethodsAndTargets)
{
    auto const empty = url_of(folder() / "empty.mp4");
    // A range on an empty file is answered 206 with "0-0/0" and a length of 0; without a range it
    // is 200 with length 0.
    EXPECT_EQ(curl({ "-H", "Range: bytes=0-", empty }), file_head(206, "video/mp4", 0, "0-0/0"));
    EXPECT_EQ(curl({ empty }), file_head(200, "video/mp4", 0, ""));

    auto const url = url_of(folder() / "clip.mkv");
    // HEAD has the head of GET and no body, which the raw exchange would show.
    auto const target = url.substr(url.find("/stream"));
    // "-I" sends HEAD, and the output is just the head.
    EXPECT_EQ(curl({ "-I", "-o", "/dev/null", url }), file_head(200, "video/x-matroska", 1000, ""));
    EXPECT_EQ(exchange({ "HEAD " + target + " HTTP/1.1\r\nRange: bytes=10-19\r\n\r\n" }),
        file_head(206, "video/x-matroska", 10, "10-19/1000"));
    // A lower-case method is served like GET.
    EXPECT_EQ(curl({ "-X", "get", url }), file_head(200, "video/x-matroska", 1000, "") + bytes_of(0, 1000));
    auto const query = url.substr(url.find('?'));
    auto const base = "http://127.0.0.1:" + std::to_string(port());
    // Any path outside the live route serves the file named in the query.
    EXPECT_EQ(curl({ base + "/anything" + query }), file_head(200, "video/x-matroska", 1000, "") + bytes_of(0, 1000));
    // "/LIVE" is not the live route (the prefix is case-sensitive): the file itself is served.
    EXPECT_EQ(curl({ base + "/LIVE" + query }), file_head(200, "video/x-matroska", 1000, "") + bytes_of(0, 1000));

    EXPECT_EQ(curl({ "-H", "Origin: HTTP://LOCALHOST:1420", "-H", "Range: bytes=0-0", url }),
        file_head(206, "video/x-matroska", 1, "0-0/1000", "http://localhost:1420") + "a");
    EXPECT_EQ(curl({ "-H", "Origin: https://example.org", "-H", "Range: bytes=0-0", url }),
        file_head(206, "video/x-matroska", 1, "0-0/1000") + "a");

    EXPECT_EQ(curl({ url_of(folder() / "song.MP3") }), file_head(200, "audio/mpeg", 3, "") + "ID3");
    // "+" and the space survive the encoding, so the file with that exact name is found.
    EXPECT_EQ(curl({ url_of(folder() / "a+b c.mp4") }), file_head(200, "video/mp4", 4, "") + "plus");
}

TEST_F(StreamServer, PreflightForbiddenAndNotFound)
{
    auto const base = "http://127.0.0.1:" + std::to_string(port());
    // A preflight needs neither path nor token.
    EXPECT_EQ(curl({ "-X", "OPTIONS", base + "/stream" }),
        "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: vone://localhost\r\nVary: Origin\r\n"
        "Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\nAccess-Control-Allow-Headers: Range\r\n"
        "X-Content-Type-Options: nosniff\r\n\r\n");

    auto const good = token();
    auto wrong = good;
    // Changes the first digit to another hex digit: 'a' becomes 'b', and anything else becomes
    // 'a'.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    auto const path = vone::media::encode_stream_path((folder() / "clip.mkv").string());
    // The following all get the same 403: a wrong token, the token with a digit added, no token,
    // an empty path, a bare ".mp4" name, the folder itself, a ".txt" file, and the clip's path
    // followed by an encoded NUL and ".mp4".
    for (auto const& target : { "/stream?path=" + path + "&token=" + wrong,
             "/stream?path=" + path + "&token=" + good + "0", "/stream?path=" + path,
             "/stream?path=&token=" + good,
             "/stream?path=" + vone::media::encode_stream_path((folder() / ".mp4").string()) + "&token=" + good,
             "/stream?path=" + vone::media::encode_stream_path(folder().string()) + "&token=" + good,
             "/stream?path=" + vone::media::encode_stream_path((folder() / "notes.txt").string()) + "&token=" + good,
             "/stream?path=" + path + "%00.mp4&token=" + good })
        EXPECT_EQ(curl({ base + target }), FORBIDDEN) << target;

    // Only regular files are served: a folder or a FIFO with a listed name is not found, at once.
    for (auto const* name : { "missing.mp4", "folder.mp4", "pipe.mp4" })
        EXPECT_EQ(curl({ url_of(folder() / name) }), NOT_FOUND) << name;
}

TEST_F(StreamServer, RawHeadsSplitOddlyWrittenOrNeverSent)
{
    auto const url = url_of(folder() / "clip.mkv");
    auto const target = url.substr(url.find("/stream"));
    // The head arrives in three segments, with the header name itself split, and must still be
    // read as one Range.
    EXPECT_EQ(exchange({ "GET " + target + " HTTP/1.1\r\nHost: x\r\nRan", "ge: bytes=1-2\r\n", "\r\n" }),
        file_head(206, "video/x-matroska", 2, "1-2/1000") + "bc");
    // A space before the colon is accepted.
    EXPECT_EQ(exchange({ "GET " + target + " HTTP/1.1\r\nRange : bytes=3-3\r\n\r\n" }),
        file_head(206, "video/x-matroska", 1, "3-3/1000") + "d");
    // A connection that sends nothing is closed without an answer once the head's deadline has passed.
    auto const started = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange({}), "");
    auto const waited = std::chrono::steady_clock::now() - started;
    // The silent connection must be closed between 9 and 14 s after it opens.
    EXPECT_GE(waited, 9s);
    EXPECT_LT(waited, 14s);
}

TEST_F(StreamServer, HostileLocalConnectionsBesideThePages)
{
    auto const url = url_of(folder() / "clip.mkv");
    auto const port_now = port();
    // The pages' own address is among them: its oldest waiting connections give way to newer ones.
    vone::test::HostileClients const hostiles[] {
        { "idle", "127.0.3.", 10, 20, "" },
        { "slow head", "127.0.4.", 50, 4, "GET /stream HTTP/1.1\r\nX-Slow: " },
        { "idle from the pages' address", "127.0.0.", 1, 100, "" },
        // Bodies are never read here: the request is answered at once.
        { "slow body", "127.0.5.", 1, 4, "GET /stream HTTP/1.1\r\nContent-Length: 1000\r\n\r\nx" },
    };
    // All hostile connections stay open until the end, so each group adds to the load of the
    // groups before it.
    std::vector<vone::UniqueFd> held;
    for (auto const& hostile : hostiles) {
        for (auto& connection : vone::test::open_hostile(hostile, port_now))
            held.push_back(std::move(connection));
        // After each group, three ordinary requests must still be answered in full.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(curl({ url }), file_head(200, "video/x-matroska", 1000, "") + bytes_of(0, 1000)) << hostile.name;
    }
    // The last connection opened still gets the 403 head, since its target carries no token.
    EXPECT_EQ(vone::test::answer_of(held.back().get()), FORBIDDEN);
    // Each of the ten connections from the 14th-last to the 5th-last must have been closed without
    // any answer.
    for (std::size_t i = held.size() - 14; i < held.size() - 4; ++i)
        EXPECT_EQ(vone::test::answer_of(held[i].get()), "");
}

} // namespace
