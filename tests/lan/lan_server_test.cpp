// The LAN media server as televisions and browsers reach it: started through the command runner,
// then reached with curl and raw sockets on the loopback interface.
#include "core/command_runner.h"
#include "core/loopback_client.h"

#include "core/http_socket.h"
#include "core/tcp_connect.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using vone::test::RunnerSession;

// Creates the parent folders first, so nested fixtures such as "Sub/..." need one call; an
// existing file is overwritten.
void put_file(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A port that was free a moment ago.
std::uint16_t free_port()
{
    // Binding port 0 lets the system choose. The listener closes on return, so another process
    // could take the port before the test uses it.
    auto listener = vone::core::listen_tcp("0.0.0.0", 0);
    EXPECT_TRUE(listener);
    return listener ? vone::core::local_port(listener->get()).value() : 0;
}

// The ids of the live processes whose parent is pid.
std::vector<int> children_of(int pid)
{
    std::vector<int> found;
    // The deleter closes the directory on every way out of the loop.
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    while (dirent const* entry = ::readdir(proc.get())) {
        // Entries that are not process ids, such as "self", give 0 from atoi and are skipped.
        int const child = std::atoi(entry->d_name);
        if (child <= 0)
            continue;
        auto const stat = read_text(fs::path("/proc") / entry->d_name / "stat");
        // The command name in stat sits in parentheses and may itself hold spaces or ')'. Parsing
        // therefore starts after the last ')', where the state letter and the parent id follow.
        auto const close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // Children that have exited but not yet been reaped show state Z and are not counted.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid && state != 'Z')
            found.push_back(child);
    }
    return found;
}

// One runner for the whole suite, as the program holds one server: the tests run in order.
class LanServer : public ::testing::Test {
protected:
    // Runs once before the first test. It makes a temporary home and points HOME and
    // XDG_CONFIG_HOME at it, so the config, device file and ffmpeg lookup stay inside. It then
    // writes the ffmpeg script and the library, and only then starts the runner, so the runner
    // sees that environment.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/vone-lan-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The paths and the runner live on the heap so the static state spans every test;
        // TearDownTestSuite frees them.
        s_root = new fs::path(pattern);
        ::setenv("HOME", root().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
        // A stand-in for ffmpeg where the locator finds it first: it writes a few bytes when asked for
        // its standard output, then waits until it is killed.
        auto const fake = root() / "config" / "Velmarix Suite" / "bin" / "ffmpeg";
        // The script keeps its last argument. Only "pipe:1", the last transcode argument, makes it
        // print. exec replaces the shell with sleep, so killing that pid ends the process. PATH is
        // reset so sleep is found in the system folders.
        put_file(fake, "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a; do last=$a; done\n"
                       "if [ \"$last\" = pipe:1 ]; then printf fakevideo; fi\nexec sleep 60\n");
        // Mode 0755 makes the script executable for the runner.
        fs::permissions(fake, fs::perms(0755));

        // 1000 bytes cycling 'a' to 'z'; ServesFilesWithRanges rebuilds the same text to check
        // range bodies.
        std::string bytes;
        for (int i = 0; i < 1000; ++i)
            bytes.push_back(static_cast<char>('a' + i % 26));
        // The library holds two videos (the extension in capitals still counts), two audio files
        // (one empty), one photo and a text file that is not media, so there are five items. The
        // '&' and angle brackets in the mp3 name test escaping downstream.
        put_file(media() / "b.MP4", bytes);
        put_file(media() / "A.mkv", "mkv");
        put_file(media() / "Sub" / "Tom & <Jerry>.mp3", "ID3");
        put_file(media() / "photo.png", "png");
        put_file(media() / "notes.txt", "text");
        put_file(media() / "empty.flac", "");
        s_runner = new RunnerSession();
        // An empty string from start means the runner came up; any other text stops the whole
        // suite.
        ASSERT_EQ(s_runner->start({ "--batch" }), "");
    }

    // The runner is deleted before its folder is removed, so it is gone before its home
    // disappears.
    static void TearDownTestSuite()
    {
        delete s_runner;
        fs::remove_all(root());
        delete s_root;
    }

    static fs::path const& root() { return *s_root; }
    // The accented folder name sends non-ASCII paths through the scan and the page.
    static fs::path media() { return root() / "Médias"; }

    // Sends a request without waiting for its reply; gives its id.
    static int send(std::string const& command, json const& args = json::object())
    {
        // The counter is static, so ids keep rising across every test of the one runner and never
        // repeat.
        static int id = 0;
        // Each request is one JSON object followed by a newline.
        json request { { "id", ++id }, { "cmd", command }, { "args", args } };
        EXPECT_TRUE(s_runner->write(request.dump() + "\n"));
        return id;
    }

    // The reply to request id; replies to other requests that come first are kept for their turn.
    static json reply_to(int id)
    {
        // Replies that arrive before their turn wait here, as the export's reply does in
        // StopsWithinMomentsAlsoWithAnExportRunning. A reply without an id is stored under -1.
        static std::map<int, json> early;
        if (auto const found = early.find(id); found != early.end()) {
            auto reply = found->second;
            early.erase(found);
            return reply;
        }
        // At most 100 lines are read. On a read failure or exhaustion an empty object is returned,
        // so the callers' value() defaults apply.
        for (int lines = 0; lines < 100; ++lines) {
            auto const line = s_runner->read_line();
            EXPECT_TRUE(line);
            if (!line)
                break;
            auto reply = json::parse(*line);
            if (reply.value("id", -1) == id)
                return reply;
            early[reply.value("id", -1)] = reply;
        }
        return json::object();
    }

    static json call(std::string const& command, json const& args = json::object())
    {
        return reply_to(send(command, args));
    }

    static json start(std::vector<std::string> const& folders, std::uint16_t port, std::string const& name)
    {
        // Returns the status in "value"; on failure it records the error and gives an empty
        // object.
        auto const reply = call("lan_media_start", { { "folders", folders }, { "port", port }, { "name", name } });
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        return reply.value("value", json::object());
    }

    // The server of most tests: the whole media folder, named "Salon". Started when it is not running,
    // else its library and name are put back; each test may run alone in its own process.
    static void start_salon()
    {
        // Port 0 on a running server keeps the port it already has; a stopped server gets a fresh
        // free port.
        auto const running = call("lan_media_status")["value"]["running"].get<bool>();
        start({ media().string() }, running ? 0 : free_port(), "Salon");
    }

    // Asked each time because tests stop, restart and move the server.
    static std::uint16_t port() { return call("lan_media_status")["value"]["port"].get<std::uint16_t>(); }

    static std::string url(std::string const& target) { return "http://127.0.0.1:" + std::to_string(port()) + target; }

    // curl's view: the head (-D) then the body.
    static std::string curl(std::vector<std::string> args)
    {
        // -s hides progress, "-D -" writes the received head to standard output before the body,
        // and --max-time bounds curl within run_captured's 30 seconds.
        args.insert(args.begin(), { "-s", "--max-time", "20", "-D", "-" });
        auto const run = vone::core::run_captured("curl", args, 30s);
        EXPECT_TRUE(run);
        return run ? run->standard_output : "";
    }

    // Everything after the first blank line; for a curl answer that is the body.
    static std::string body_of(std::string const& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

    // Opens a connection, sends the request and reads until the head has arrived.
    static std::pair<vone::UniqueFd, std::string> open_request(std::string const& request)
    {
        // A raw connection carries requests curl would rewrite, such as a foreign Host or a bare
        // HEAD.
        auto connection = vone::core::tcp_connect("127.0.0.1", port(), 2s);
        EXPECT_TRUE(connection);
        if (!connection)
            return {};
        EXPECT_TRUE(vone::core::send_all(connection->get(), request));
        // Reads at most 8192 bytes of head within 10 seconds and returns the head with whatever
        // followed it. The connection stays open so the caller can see what the server does next.
        auto head = vone::core::read_head(connection->get(), 8192, 10s);
        return { std::move(connection).value(), head ? head->head + head->rest : "" };
    }

    static bool refused(std::uint16_t port)
    {
        // A connect that fails within 100 ms counts as refused.
        auto const connection = vone::core::tcp_connect("127.0.0.1", port, 100ms);
        return !connection;
    }

    static RunnerSession* s_runner;
    static fs::path* s_root;
};

RunnerSession* LanServer::s_runner = nullptr;
fs::path* LanServer::s_root = nullptr;

// Before any start, both status and stop report the defaults. The port is 8096, the URLs are built
// from localIp, the name is the default, and folders and count are empty. A port above 65535 is
// rejected with an error naming the argument.
TEST_F(LanServer, ReportsAStoppedServerBeforeAnyStart)
{
    for (auto const* command : { "lan_media_status", "lan_media_stop" }) {
        auto const status = call(command)["value"];
        EXPECT_EQ(status["running"], false);
        EXPECT_EQ(status["port"], 8096);
        auto const ip = status["localIp"].get<std::string>();
        EXPECT_EQ(status["webUrl"], "http://" + ip + ":8096/");
        EXPECT_EQ(status["m3uUrl"], "http://" + ip + ":8096/playlist.m3u");
        EXPECT_EQ(status["dlnaName"], "Velmarix Media Server");
        EXPECT_EQ(status["folders"], json::array());
        EXPECT_EQ(status["itemCount"], 0);
    }
    auto const rejected = call("lan_media_start", { { "folders", json::array() }, { "port", 70000 }, { "name", "" } });
    EXPECT_EQ(rejected["ok"], false);
    EXPECT_NE(rejected["error"].get<std::string>().find("invalid args `port`"), std::string::npos);
}

TEST_F(LanServer, StartsWithTheScannedLibrary)
{
    // Stopped first so the start below binds the wanted port rather than keeping an old one.
    call("lan_media_stop");
    auto const wanted = free_port();
    // The folder list echoes back as given, including a file already inside the folder and a
    // missing path. The count stays 5, so b.MP4 is counted once and the missing folder adds
    // nothing.
    std::vector<std::string> const folders { media().string(), (media() / "b.MP4").string(), "/no/such/folder" };
    auto const status = start(folders, wanted, "  Salon  ");
    EXPECT_EQ(status["running"], true);
    EXPECT_EQ(status["port"], wanted);
    // The name comes back trimmed of its surrounding spaces.
    EXPECT_EQ(status["dlnaName"], "Salon");
    EXPECT_EQ(status["folders"], folders);
    EXPECT_EQ(status["itemCount"], 5);
    EXPECT_EQ(status["videoCount"], 2);
    EXPECT_EQ(status["audioCount"], 2);
    EXPECT_EQ(status["photoCount"], 1);
    EXPECT_TRUE(curl({ url("/dlna/device.xml") }).starts_with("HTTP/1.1 200 OK"));
}

TEST_F(LanServer, ServesTheDocumentsAndTheirNotFounds)
{
    start_salon();
    auto const status = call("lan_media_status")["value"];
    auto const base = "http://" + status["localIp"].get<std::string>() + ":" + std::to_string(port());
    // The device UUID is read from the device file the server keeps in the config folder; 36 is
    // the length of a hyphenated UUID.
    auto const uuid = json::parse(read_text(root() / "config" / "Velmarix Suite" / "lan_media_device.json"))["uuid"]
                          .get<std::string>();
    EXPECT_EQ(uuid.size(), 36u);

    auto const device = curl({ url("/dlna/device.xml") });
    EXPECT_TRUE(device.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n")) << device;
    EXPECT_NE(device.find("<friendlyName>Salon</friendlyName>"), std::string::npos);
    EXPECT_NE(device.find("<UDN>uuid:" + uuid + "</UDN>"), std::string::npos);
    // No Origin was sent, so no allow-origin line may appear.
    EXPECT_EQ(device.find("Access-Control-Allow-Origin"), std::string::npos);

    auto const cds = curl({ url("/dlna/cds.xml") });
    // The CDS description must equal the fixture file byte for byte.
    EXPECT_EQ(body_of(cds), read_text(fs::path(VONE_LAN_FIXTURES) / "cds.xml"));

    auto const playlist = curl({ url("/playlist.m3u") });
    EXPECT_NE(playlist.find("Content-Type: audio/x-mpegurl; charset=utf-8\r\n"), std::string::npos);
    // Ids follow the lower-cased names of the whole library: A.mkv 1, b.MP4 2, empty.flac 3,
    // photo.png 4, Tom 5. The photo is missing from the playlist, so 4 is skipped. Each URL uses
    // localIp, and titles are written raw.
    EXPECT_EQ(body_of(playlist), "#EXTM3U\n#EXTINF:-1,A.mkv\n" + base + "/media/1\n#EXTINF:-1,b.MP4\n" + base
            + "/media/2\n#EXTINF:-1,empty.flac\n" + base + "/media/3\n#EXTINF:-1,Tom & <Jerry>.mp3\n" + base
            + "/media/5\n");

    for (auto const* target : { "/", "/?x=1" }) {
        auto const page = curl({ url(target) });
        EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n")) << target;
        EXPECT_NE(page.find("<title>Salon — Lecteur Réseau</title>"), std::string::npos);
        EXPECT_EQ(page.find(media().string()), std::string::npos); // no local path reaches the page
    }
    // -I sends HEAD; the page head must still state its length.
    EXPECT_NE(curl({ "-I", url("/") }).find("Content-Length: "), std::string::npos);

    // Every failing target gets the same 404 bytes: a query on an exact route, an unknown route,
    // id 0 (ids start at 1), or an id past the five items.
    for (auto const* target : { "/playlist.m3u?x=1", "/dlna/device.xml?x=1", "/dlna/event", "/media/0", "/media/",
             "/media/abc", "/media/99", "/transcode/99", "/nothing" }) {
        auto const answer = curl({ url(target) });
        EXPECT_EQ(answer, "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nVary: Origin\r\n"
                          "Connection: close\r\n\r\nNot Found")
            << target;
    }
}

TEST_F(LanServer, NamesOnlyTheFrontEndsOriginsAsAllowed)
{
    start_salon();
    // The front end's origin is echoed directly before Vary.
    EXPECT_NE(curl({ "-H", "Origin: vone://localhost", url("/dlna/device.xml") })
                  .find("\r\nAccess-Control-Allow-Origin: vone://localhost\r\nVary: Origin\r\n"),
        std::string::npos);
    // A foreign Origin still gets the page, without the allow line. Vary stays in every answer so
    // caches keep the two answers apart.
    auto const foreign = curl({ "-H", "Origin: http://attacker.example", url("/") });
    EXPECT_EQ(foreign.find("Access-Control-Allow-Origin"), std::string::npos);
    EXPECT_NE(foreign.find("Vary: Origin"), std::string::npos);
}

// Each hostile request is answered as the table says, and a normal client asking at the same time
// gets its answer. A folder link out of the share and a link loop were met by the scan.
TEST_F(LanServer, RefusesHostileRequestsAndServesTheNormalClient)
{
    auto const share = root() / "Partage";
    put_file(share / "film.mp4", "film");
    put_file(share / "Série" / "épisode.mkv", "episode");
    put_file(root() / "secret" / "passwd", "root:x:0:0");
    put_file(root() / "secret" / "hors.mp3", "dehors");
    // One link leads to a file outside the share and one to a folder outside it. A third points
    // back to the share root, making a loop, and a fourth links to a file inside.
    fs::create_symlink(root() / "secret" / "passwd", share / "film.mp3");
    fs::create_directory_symlink(root() / "secret", share / "Dehors");
    fs::create_directory_symlink(share, share / "Série" / "boucle");
    fs::create_symlink(share / "film.mp4", share / "même film.mp4");
    call("lan_media_stop");
    auto const status = start({ share.string() }, free_port(), "Partage");
    // The film, its link inside the share and the episode, each once; neither passwd nor hors.mp3.
    EXPECT_EQ(status["itemCount"], 3) << status.dump();
    auto const page = body_of(curl({ url("/") }));
    EXPECT_EQ(page.find("secret"), std::string::npos);
    EXPECT_EQ(page.find("boucle"), std::string::npos);

    // The own Host value is the loopback address with the current port.
    auto const own = "127.0.0.1:" + std::to_string(port());
    struct Case {
        std::string what;
        std::string request;
        std::string status;
    } const cases[] = {
        { "foreign Host", "GET / HTTP/1.1\r\nHost: attacker.example\r\n\r\n", "421" },
        { "foreign Host with the port", "GET /playlist.m3u HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port())
              + "\r\n\r\n", "421" },
        { "foreign Host for a file", "GET /media/1 HTTP/1.1\r\nHost: rebind.attacker.example\r\n\r\n", "421" },
        { "own address on another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", "421" },
        { "foreign Origin, own Host", "GET / HTTP/1.1\r\nHost: " + own + "\r\nOrigin: http://attacker.example\r\n\r\n",
            "200" },
        { "file by its item id after the scan", "GET /media/1 HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "200" },
        { "an id beyond the library", "GET /media/4 HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "404" },
    };
    // Each hostile request goes out on its own connection, kept open while a curl request proves
    // the server still answers others. A foreign Origin with the own Host still gets 200, because
    // origin only decides the allow line.
    for (auto const& c : cases) {
        auto [connection, answer] = open_request(c.request);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status)) << c.what << "\n" << answer;
        auto const normal = curl({ url("/playlist.m3u") });
        EXPECT_TRUE(normal.starts_with("HTTP/1.1 200 OK")) << c.what << "\n" << normal;
    }
    // A refused Host gets 421 with this body text.
    EXPECT_EQ(body_of(curl({ "-H", "Host: attacker.example", url("/") })), "Misdirected Request");

    // A listed file that became a link out of the share after the scan is not served, nor transcoded.
    auto const episode = share / "Série" / "épisode.mkv";
    fs::remove(episode);
    fs::create_symlink(root() / "secret" / "passwd", episode);
    // Each request re-checks the file, so an id from the scan no longer reaches a file that has
    // since become a link outside the share.
    for (auto const* route : { "/media/", "/transcode/" }) {
        // Ids follow the lower-cased names: épisode.mkv sorts last.
        auto const answer = curl({ url(std::string(route) + "3") });
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found")) << route << "\n" << answer;
        EXPECT_EQ(answer.find("root:x"), std::string::npos);
    }
    EXPECT_EQ(body_of(curl({ url("/media/1") })), "film");
    // Stopped so later tests start the usual library on a fresh port.
    call("lan_media_stop");
}

TEST_F(LanServer, BrowsesWholeAndByPage)
{
    start_salon();
    // Posts a SOAP Browse to the control URL; an empty body sends no data at all.
    auto const browse = [](std::string const& body) {
        std::vector<std::string> args { "-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
            "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"" };
        if (!body.empty())
            args.insert(args.end(), { "--data-binary", body });
        args.push_back(url("/dlna/control"));
        return body_of(curl(args));
    };
    // With no body the server answers with the whole library.
    auto const whole = browse("");
    EXPECT_NE(whole.find("<NumberReturned>5</NumberReturned>"), std::string::npos) << whole;
    // The title is escaped twice, once as DIDL-Lite XML and again as text inside the SOAP Result,
    // so '&' becomes "&amp;amp;".
    EXPECT_NE(whole.find("dc:title&gt;Tom &amp;amp; &amp;lt;Jerry&amp;gt;.mp3&lt;"), std::string::npos) << whole;
    // StartingIndex 3 with count 10 over five items returns indices 3 and 4, which are ids 4 and
    // 5. Since id 3 is absent, the index is zero-based.
    auto const page = browse(R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
                             R"(s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>)"
                             R"(<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">)"
                             R"(<ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>)"
                             R"(<StartingIndex>3</StartingIndex><RequestedCount>10</RequestedCount><SortCriteria></SortCriteria>)"
                             R"(</u:Browse></s:Body></s:Envelope>)");
    EXPECT_NE(page.find("<NumberReturned>2</NumberReturned>"), std::string::npos) << page;
    EXPECT_NE(page.find("<TotalMatches>5</TotalMatches>"), std::string::npos) << page;
    EXPECT_NE(page.find("id=&quot;4&quot;"), std::string::npos);
    EXPECT_EQ(page.find("id=&quot;3&quot;"), std::string::npos);
}

TEST_F(LanServer, ServesFilesWithRanges)
{
    start_salon();
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>('a' + i % 26));
    // /media/2 is b.MP4, the 1000-byte file.
    auto const whole = curl({ url("/media/2") });
    EXPECT_TRUE(whole.starts_with("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 1000\r\n"
                                  "Accept-Ranges: bytes\r\nVary: Origin\r\ntransferMode.dlna.org: Streaming\r\n"
                                  "Connection: close\r\n\r\n"))
        << whole;
    EXPECT_EQ(body_of(whole), bytes);
    struct Case {
        std::string range_line;
        std::string status;
        std::string content_range;
        std::string body;
    } const cases[] = {
        { "Range: bytes=10-19", "206", "bytes 10-19/1000", bytes.substr(10, 10) },
        { "RANGE: bytes=990-", "206", "bytes 990-999/1000", bytes.substr(990) },
        { "Range: bytes=5000-", "206", "bytes 999-999/1000", bytes.substr(999) },
        { "Range: bytes=20-10", "200", "", bytes },
        { "Range: bytes=-3", "206", "bytes 997-999/1000", bytes.substr(997) },
        { "Range : bytes=10-19", "200", "", bytes },
        { "Range: items=10-19", "200", "", bytes },
    };
    // "/media/+2?t=5" shows that the sign and the query are accepted. A start past the end is
    // clamped to the last byte (999). A reversed range, a malformed header name or another unit
    // gives the whole file with 200. A suffix "-3" gives the last three bytes.
    for (auto const& c : cases) {
        auto const answer = curl({ "-H", c.range_line, url("/media/+2?t=5") });
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status)) << c.range_line << "\n" << answer;
        if (!c.content_range.empty()) {
            EXPECT_NE(answer.find("Content-Range: " + c.content_range + "\r\n"), std::string::npos) << c.range_line;
        }
        EXPECT_EQ(body_of(answer), c.body) << c.range_line;
    }
    // A bare HEAD on a raw socket gets the full length and no body.
    auto [connection, head] = open_request("HEAD /media/2 HTTP/1.1\r\n\r\n");
    EXPECT_NE(head.find("Content-Length: 1000\r\n"), std::string::npos);
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
    char extra = 0;
    // recv returning 0 means the server closed the connection after the head.
    EXPECT_EQ(::recv(connection.get(), &extra, 1, 0), 0); // closed after the head
    // /media/3 is empty.flac, served with length 0 and an empty body.
    auto const empty = curl({ url("/media/3") });
    EXPECT_NE(empty.find("Content-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(body_of(empty), "");

    // A file replaced by a folder is no longer served.
    fs::remove(media() / "A.mkv");
    // The path is checked at request time, so a folder now at the path gets 404; the file is put
    // back for later tests.
    fs::create_directory(media() / "A.mkv");
    EXPECT_TRUE(curl({ url("/media/1") }).starts_with("HTTP/1.1 404 Not Found"));
    fs::remove(media() / "A.mkv");
    put_file(media() / "A.mkv", "mkv");
}

TEST_F(LanServer, HostileConnectionsBesideANormalClient)
{
    start_salon();
    // The port is read once, before the held connections could slow status calls.
    auto const port_now = port();
    vone::test::HostileClients const hostiles[] {
        { "idle", "127.0.3.", 10, 20, "" },
        { "slow head", "127.0.4.", 50, 4, "GET / HTTP/1.1\r\nX-Slow: " },
        { "slow body", "127.0.5.", 1, 8, "POST /dlna/control HTTP/1.1\r\nContent-Length: 1000\r\n\r\n<s:Envelope" },
    };
    std::map<std::string, std::vector<vone::UniqueFd>> held;
    for (auto const& hostile : hostiles) {
        // After opening each group, three normal requests must still get 200.
        held[hostile.name] = vone::test::open_hostile(hostile, port_now);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(curl({ url("/dlna/device.xml") }).starts_with("HTTP/1.1 200 OK")) << hostile.name;
    }
    // A Browse whose body stalls is answered at the request deadline with the whole library; heads
    // that never end and idle connections are closed unanswered.
    for (auto const& connection : held["slow body"]) {
        // answer_of reads until the server closes the connection.
        auto const answer = vone::test::answer_of(connection.get());
        EXPECT_NE(answer.find("<NumberReturned>5</NumberReturned>"), std::string::npos) << answer;
    }
    for (auto const* name : { "slow head", "idle" }) {
        // Only the last ten connections of each group are checked.
        for (std::size_t i = held[name].size() - 10; i < held[name].size(); ++i)
            EXPECT_EQ(vone::test::answer_of(held[name][i].get()), "") << name;
    }
}

TEST_F(LanServer, BoundsTranscodesAndEndsTheirFfmpeg)
{
    start_salon();
    // /transcode/2 is b.MP4; a Host that is the bare loopback address is accepted.
    std::string const request = "GET /transcode/2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<vone::UniqueFd> running;
    for (int i = 0; i < 3; ++i) {
        auto [connection, received] = open_request(request);
        EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nVary: Origin\r\n"
                                         "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"))
            << received;
        // The connections are kept open so each one holds its transcode slot.
        running.push_back(std::move(connection));
    }
    auto const refused_one = curl({ url("/transcode/2") });
    EXPECT_TRUE(refused_one.starts_with("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
                                        "Content-Length: 19\r\n"))
        << refused_one;
    EXPECT_EQ(body_of(refused_one), "Service Unavailable");
    // The refused fourth request started no ffmpeg, so exactly three children run.
    EXPECT_EQ(children_of(s_runner->pid()).size(), 3u);

    // The clients go: every ffmpeg is killed and reaped, and a place is free again.
    running.clear();
    auto const until = std::chrono::steady_clock::now() + 10s;
    // Polls every 20 ms for up to 10 seconds.
    while (!children_of(s_runner->pid()).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(children_of(s_runner->pid()).empty());
    // With the children gone, a new transcode gets a slot again.
    auto [again, received] = open_request(request);
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK")) << received;
}

TEST_F(LanServer, ChangesLibraryAndNameWhileRunningButKeepsThePort)
{
    start_salon();
    auto const before = port();
    // Starting while running keeps the port even though another is given. A blank name falls back
    // to the default, and the library becomes Sub alone with one item, so id 2 is gone.
    auto const status = start({ (media() / "Sub").string() }, free_port(), "\t ");
    EXPECT_EQ(status["port"], before);
    EXPECT_EQ(status["dlnaName"], "Velmarix Media Server");
    EXPECT_EQ(status["itemCount"], 1);
    EXPECT_NE(curl({ url("/dlna/device.xml") }).find("<friendlyName>Velmarix Media Server</friendlyName>"),
        std::string::npos);
    EXPECT_TRUE(curl({ url("/media/2") }).starts_with("HTTP/1.1 404"));
    // Puts the usual library and name back for later tests.
    start_salon();
}

TEST_F(LanServer, StopsWithinMomentsAlsoWithAnExportRunning)
{
    start_salon();
    // The input the export's ffmpeg is given; the script only sleeps, so the export stays running.
    put_file(root() / "recording.webm", "webm");
    // The export's reply comes when its ffmpeg ends: it is read after the cancel.
    auto const export_id = send("video_export_ffmpeg",
        { { "inputPath", (root() / "recording.webm").string() }, { "outputPath", (root() / "out.mp4").string() },
            { "format", "mp4" }, { "width", 640 }, { "height", 360 }, { "fps", 30 }, { "crf", 23 },
            { "durationSec", 2.0 }, { "cleanupInput", false } });
    auto const until = std::chrono::steady_clock::now() + 10s;
    // Polls until the export's ffmpeg shows up as a child of the runner.
    while (children_of(s_runner->pid()).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(children_of(s_runner->pid()).empty());

    auto const old_port = port();
    auto const stopped = call("lan_media_stop")["value"];
    auto const stopped_at = std::chrono::steady_clock::now();
    EXPECT_EQ(stopped["running"], false);
    // Stop reports the port it held, and the item count stays 5.
    EXPECT_EQ(stopped["port"], old_port);
    EXPECT_EQ(stopped["itemCount"], 5);
    bool gone = false;
    // The listener must be gone within 150 ms even though the export is still running.
    while (!gone && std::chrono::steady_clock::now() - stopped_at < 150ms) {
        gone = refused(old_port);
        if (!gone)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(gone);
    // The export is cancelled, then its pending reply is read so no stray line is left for later
    // calls.
    EXPECT_EQ(call("video_export_cancel")["ok"], true);
    reply_to(export_id);
}

TEST_F(LanServer, RestartsAtOnceAndFallsBackWhenThePortIsTaken)
{
    // Port 0 asks for 8096; while this test holds 8096 the system chooses another port.
    auto holder = vone::core::listen_tcp("0.0.0.0", 8096);
    call("lan_media_stop");
    auto const status = start({ media().string() }, 0, "Salon");
    EXPECT_EQ(status["running"], true);
    // If another process already held 8096, the holder failed and the port is not checked.
    if (holder) {
        EXPECT_NE(status["port"], 8096);
    }
    EXPECT_TRUE(curl({ url("/dlna/cds.xml") }).starts_with("HTTP/1.1 200 OK"));
    call("lan_media_stop");
    // Restarting at once on the port just released must succeed.
    auto const again = start({ media().string() }, status["port"].get<std::uint16_t>(), "Salon");
    EXPECT_EQ(again["running"], true);
    EXPECT_TRUE(curl({ url("/dlna/cds.xml") }).starts_with("HTTP/1.1 200 OK"));
    call("lan_media_stop");
}

} // namespace
