// http_get against a real TLS server on loopback (tests/peers/https_server.py) with a throw-away
// certificate authority trusted through SSL_CERT_FILE, and its response reader on plain bytes.
#include "core/http_get.h"
#include "../peers/peer_process.h"
#include "core/http_get_internal.h"
#include "core/http_response.h"
#include "core/unique_fd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, declared here for the spawn functions.
extern char** environ;

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using vone::UniqueFd;
using vone::core::http_get;
using vone::core::http_get_with;
using vone::core::HttpGetSettings;
using vone::core::parse_http_response;

namespace {

namespace fs = std::filesystem;

// Source-relative folder of the helper scripts, the PKI generator and the scripted HTTPS server.
std::string const PEERS = VONE_TEST_SOURCE_DIR "/../peers";
std::string const PYTHON = "/usr/bin/python3";

// The outcome of a call as one comparable text: the body, or "error: " and the error text.
std::string outcome(vone::Result<std::string> const& result)
{
    // Folding success and failure into one string lets each case compare against a single expected
    // text.
    return result ? result.value() : "error: " + result.error().text;
}

using Child = vone::test::PeerProcess;

// certificate picks the .pem and .key pair in the PKI folder. connections goes to the server's
// --connections flag. The stall and byte-interval flags are passed only when set.
struct ServerOptions {
    std::string certificate = "localhost";
    int connections = 1;
    bool stall_handshake = false;
    double byte_interval = 0;
};

class HttpGetTest : public testing::Test {
protected:
    // mkdtemp creates a fresh, uniquely named root for the suite. test_pki.py writes the
    // certificate authority and the server certificates under pki.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/vone-http-get-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_root = pattern;
        s_pki = s_root / "pki";
        Child pki;
        ASSERT_EQ(pki.start({ PYTHON, PEERS + "/test_pki.py", s_pki.string() }), "");
        ASSERT_TRUE(pki.wait_success());
        // Only the test authority is trusted: an empty folder stands in for the system's.
        fs::create_directory(s_root / "no-certs");
        // These variables are process-wide, so every connection made in the suite trusts only the
        // test authority.
        setenv("SSL_CERT_FILE", (s_pki / "ca.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (s_root / "no-certs").c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        std::error_code ignored;
        fs::remove_all(s_root, ignored);
    }

    void SetUp() override
    {
        // Each test gets its own folder, named after the test, for the server's replies and
        // recorded requests.
        m_folder = s_root / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
    }

    void TearDown() override
    {
        // Ending the server child before the port variable is removed keeps a later test from
        // reaching a leftover server.
        m_server.reset();
        unsetenv("VONE_TEST_HTTPS_PORT");
    }

    // Starts the scripted server and points http_get at it through VONE_TEST_HTTPS_PORT.
    void start_server(ServerOptions const& options = {})
    {
        std::vector<std::string> argv { PYTHON, PEERS + "/https_server.py",
            "--cert", (s_pki / (options.certificate + ".pem")).string(),
            "--key", (s_pki / (options.certificate + ".key")).string(),
            "--folder", m_folder.string(),
            "--connections", std::to_string(options.connections),
            "--time-limit", "30" };
        if (options.stall_handshake)
            argv.push_back("--stall-handshake");
        if (options.byte_interval > 0) {
            argv.push_back("--byte-interval");
            argv.push_back(std::to_string(options.byte_interval));
        }
        m_server = std::make_unique<Child>();
        ASSERT_EQ(m_server->start(argv), "");
        // The server's first output line is "PORT n". substr(5) drops the "PORT " prefix.
        auto const line = m_server->read_line();
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        m_port = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
        // http_get reads this variable to reach the local server.
        setenv("VONE_TEST_HTTPS_PORT", std::to_string(m_port).c_str(), 1);
    }

    void write_reply(std::string const& name, std::string_view bytes) const
    {
        // A reply stored as name.http is what the server sends for the path /name.
        std::ofstream(m_folder / (name + ".http"), std::ios::binary).write(bytes.data(), std::ssize(bytes));
    }

    std::string read_request(std::string const& name) const
    {
        // The server writes the bytes it received for /name to name.request.
        std::ifstream in(m_folder / (name + ".request"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // http_get_with takes explicit settings rather than the environment, so the port is copied in
    // here.
    HttpGetSettings settings() const
    {
        HttpGetSettings s;
        s.port = m_port;
        return s;
    }

    static inline fs::path s_root;
    static inline fs::path s_pki;
    fs::path m_folder;
    std::unique_ptr<Child> m_server;
    std::uint16_t m_port = 0;
};

// The head of a chunked response, before its chunks.
#define CHUNKED "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"

std::string all_byte_values()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

} // namespace

TEST(ParseHttpResponse, StatusHeadAndChunks)
{
    std::string const bad_utf8_status = "HTTP/1.1 500 \xFF\r\n\r\n";
    // The array holds a NUL byte. Subtracting one from sizeof drops only the terminator, so the
    // view keeps the NUL.
    char const binary_response[] = "HTTP/1.1 200 OK\r\n\r\na\0b\r\n\r\nc";
    std::string_view const binary_body(binary_response, sizeof binary_response - 1);
    struct Case {
        std::string_view name;
        std::string_view response;
        std::string_view expected;
    };
    // Everything after the first CR LF CR LF is the body, and Content-Length is ignored. Only
    // HTTP/ with exactly the code 200 succeeds, so 2000 and "404 200" fail. Errors quote the
    // status line up to its CR or LF. Chunks are decoded only when the header reads ": chunked",
    // in any case; otherwise the body is raw. Decoding stops silently at the first short or
    // malformed chunk and keeps what came before.
    Case const cases[] = {
        { "plain body", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhello", "hello" },
        { "Content-Length is not used", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", "hello" },
        { "no reason phrase", "HTTP/1.1 200\r\n\r\nx", "x" },
        { "HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nx", "x" },
        { "empty body", "HTTP/1.1 200 OK\r\n\r\n", "" },
        { "body split at the first blank line, bytes kept", binary_body, "a\0b\r\n\r\nc"sv },
        { "redirect not followed", "HTTP/1.1 301 Moved Permanently\r\nLocation: https://elsewhere/\r\n\r\n",
            "error: Réponse serveur : HTTP/1.1 301 Moved Permanently" },
        { "four-digit code", "HTTP/1.1 2000 Foo\r\n\r\nbody", "error: Réponse serveur : HTTP/1.1 2000 Foo" },
        { "200 after the code", "HTTP/1.1 404 200 things\r\n\r\nbody",
            "error: Réponse serveur : HTTP/1.1 404 200 things" },
        { "not HTTP", "ICY 200 OK\r\n\r\nbody", "error: Réponse serveur : ICY 200 OK" },
        { "status line ends at LF", "HTTP/1.1 404 Not Found\nX-A: b\r\n\r\n",
            "error: Réponse serveur : HTTP/1.1 404 Not Found" },
        { "invalid UTF-8 in the status line", bad_utf8_status, "error: Réponse serveur : HTTP/1.1 500 \xEF\xBF\xBD" },
        { "no head line", "\r\n\r\nbody", "error: Réponse serveur : erreur" },
        { "LF-only head", "HTTP/1.1 200 OK\nContent-Type: text/plain\n\nhello", "error: Réponse serveur invalide" },
        { "shorter than 4 bytes", "\r\n\r", "error: Réponse serveur invalide" },
        { "nothing", "", "error: Réponse serveur invalide" },
        { "chunk with extension",
            CHUNKED "4;name=value\r\nWiki\r\n0\r\n\r\n", "Wiki" },
        { "chunks, header in capitals, trailer ignored",
            "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: CHUNKED\r\n\r\n"
            "4\r\nWiki\r\n5\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nX-Trailer: 1\r\n\r\n",
            "Wikipedia in\r\n\r\nchunks." },
        { "size with plus sign and blanks", CHUNKED " +4 \r\nWiki\r\n0\r\n\r\n", "Wiki" },
        { "short second chunk", CHUNKED "4\r\nWiki\r\nA\r\npedia\r\n", "Wiki" },
        { "chunk size not a number", CHUNKED "4\r\nWiki\r\nzz\r\npedia\r\n", "Wiki" },
        { "chunk size overflowing", CHUNKED "10000000000000004\r\nWiki\r\n0\r\n\r\n", "" },
        { "last chunk without its CR LF", CHUNKED "4\r\nWiki", "Wiki" },
        { "empty chunked body", CHUNKED, "" },
        { "no space after the colon", "HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n",
            "4\r\nWiki\r\n0\r\n\r\n" },
        { "another coding first", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n",
            "4\r\nWiki\r\n0\r\n\r\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(parse_http_response(c.response)), c.expected);
    }
}

TEST_F(HttpGetTest, ReturnsBodiesOfStatus200Only)
{
    std::string const large(1 << 20, 'x');
    struct Case {
        std::string name;
        std::string reply; // empty: the server has no such file and answers 404
        std::string expected;
    };
    std::vector<Case> const cases {
        { "plain", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello" },
        { "binary", "HTTP/1.1 200 OK\r\n\r\n" + all_byte_values(), all_byte_values() },
        { "large", "HTTP/1.1 200 OK\r\n\r\n" + large, large },
        { "chunked", CHUNKED "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", "Wikipedia" },
        { "moved", "HTTP/1.1 301 Moved Permanently\r\nLocation: https://localhost/plain\r\n\r\n",
            "error: Réponse serveur : HTTP/1.1 301 Moved Permanently" },
        { "missing", "", "error: Réponse serveur : HTTP/1.1 404 Not Found" },
        { "garbage", "no head at all", "error: Réponse serveur invalide" },
    };
    for (auto const& c : cases)
        if (!c.reply.empty())
            write_reply(c.name, c.reply);
    // One connection per case, since each http_get opens its own.
    start_server({ .connections = static_cast<int>(cases.size()) });

    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(http_get("localhost", "/" + c.name, "")), c.expected);
    }
}

TEST_F(HttpGetTest, SendsTheRequestAsWritten)
{
    write_reply("plain", "HTTP/1.1 200 OK\r\n\r\nok");
    start_server();

    EXPECT_EQ(outcome(http_get("localhost", "/plain?q=Le%20D%C3%AEner", "X-User-Agent: TemporaryUserAgent\r\n"
                                                                          "Accept: application/json\r\n")),
        "ok");
    // The path goes out unchanged, Host and a User-Agent line follow, and the caller's header text
    // is appended verbatim before Connection: close.
    EXPECT_EQ(read_request("plain"),
        "GET /plain?q=Le%20D%C3%AEner HTTP/1.1\r\nHost: localhost\r\nUser-Agent: TemporaryUserAgent\r\n"
        "X-User-Agent: TemporaryUserAgent\r\nAccept: application/json\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpGetTest, RejectsCertificatesThatDoNotProveTheHost)
{
    struct Case {
        std::string certificate;
        std::string_view reason;
    };
    Case const cases[] = {
        { "untrusted", "(unable to get local issuer certificate)" },
        { "other-name", "(hostname mismatch)" },
    };
    write_reply("plain", "HTTP/1.1 200 OK\r\n\r\nsecret");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.certificate);
        // Starting the server again replaces the previous child for the next certificate.
        start_server({ .certificate = c.certificate });
        auto const result = http_get("localhost", "/plain", "");
        ASSERT_FALSE(result);
        // The error keeps the verification reason, so an untrusted issuer and a name mismatch can
        // be told apart.
        EXPECT_NE(result.error().text.find("certificate verify failed"), std::string::npos) << result.error().text;
        EXPECT_NE(result.error().text.find(c.reason), std::string::npos) << result.error().text;
    }
}

TEST_F(HttpGetTest, GivesUpOnSilentOrSlowServers)
{
    struct Case {
        std::string name;
        ServerOptions server;
        std::string path;
        std::string expected;
    };
    // Each read or write waits at most 500 ms and the whole call 1.5 s: the trickling server keeps
    // every single read short but never ends, so only the overall deadline stops it.
    std::vector<Case> const cases {
        { "silent after the request", {}, "/stall", "error: Resource temporarily unavailable (os error 11)" },
        { "silent during the handshake", { .stall_handshake = true }, "/plain",
            "error: the handshake process was interrupted" },
        { "trickling", { .byte_interval = 0.05 }, "/slow", "error: Délai de réponse du serveur dépassé" },
    };
    write_reply("slow", "HTTP/1.1 200 OK\r\n\r\n" + std::string(200, 'x'));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        start_server(c.server);
        auto limits = settings();
        limits.io_timeout = 500ms;
        limits.deadline = 1500ms;
        auto const started = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(http_get_with("localhost", c.path, "", limits)), c.expected);
        // The 3 s bound shows each failure ends near its configured limit rather than hanging.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

TEST_F(HttpGetTest, CapsTheResponseSize)
{
    std::string const reply = "HTTP/1.1 200 OK\r\n\r\n" + std::string(100'000, 'x');
    write_reply("big", reply);
    start_server({ .connections = 2 });
    auto limits = settings();

    // The cap counts the whole response, head included: a cap equal to its size passes, one byte
    // less fails.
    limits.max_response_bytes = reply.size();
    EXPECT_EQ(outcome(http_get_with("localhost", "/big", "", limits)), std::string(100'000, 'x'));
    limits.max_response_bytes = reply.size() - 1;
    EXPECT_EQ(outcome(http_get_with("localhost", "/big", "", limits)), "error: Réponse serveur trop volumineuse");
}

TEST_F(HttpGetTest, RefusesBlanksAndControlCharactersBeforeConnecting)
{
    struct Case {
        std::string_view host, path;
    };
    Case const cases[] = {
        { "localhost", "/a b" },
        { "localhost", "/a\r\nX-Injected: 1" },
        { "localhost", "/a\tb" },
        { "localhost", "/a\x7f" },
        { "local host", "/" },
        { "localhost\r\nX-Injected: 1", "/" },
        { "localhost\0.evil"sv, "/" },
        { "", "/\n" },
    };
    // The server is started for a single connection, so the final request succeeding shows that
    // none of the refused calls reached it.
    start_server(); // a server is there to be reached, yet no request may arrive
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.host) + " " + std::string(c.path)));
        EXPECT_EQ(outcome(http_get(c.host, c.path, "")), "error: Adresse de requête invalide");
    }
    write_reply("plain", "HTTP/1.1 200 OK\r\n\r\nfirst");
    EXPECT_EQ(outcome(http_get("localhost", "/plain", "")), "first");
}

TEST_F(HttpGetTest, ReportsConnectionFailures)
{
    // A socket bound to a port but not listening makes connections to that port refused; one
    // listening with a full backlog makes the kernel drop new connection requests unanswered.
    auto bound_socket = [](int backlog) -> std::pair<UniqueFd, std::uint16_t> {
        UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // sin_port is 0, so the kernel picks a free port, which getsockname then reads back.
        bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length);
        // A negative backlog skips listen, leaving the port bound so connections to it are
        // refused.
        if (backlog >= 0)
            listen(fd.get(), backlog);
        getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        return { std::move(fd), ntohs(address.sin_port) };
    };

    // The socket stays open to the end of the test, keeping its port bound.
    auto const [refusing, refused_port] = bound_socket(-1);
    auto limits = settings();
    limits.port = refused_port;
    EXPECT_EQ(outcome(http_get_with("localhost", "/", "", limits)),
        "error: Réseau indisponible : Connection refused (os error 111)");

    auto const [full, full_port] = bound_socket(0);
    std::vector<UniqueFd> fillers;
    // With a backlog of 0, these non-blocking connects fill the queue, so the next connection
    // attempt gets no answer.
    for (int i = 0; i < 4; ++i) {
        UniqueFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(full_port);
        connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open so the queue stays full while http_get_with tries to connect.
        fillers.push_back(std::move(client));
    }
    limits.port = full_port;
    // The short connect timeout turns the unanswered connection into a timeout well within the 3 s
    // bound.
    limits.connect_timeout = 300ms;
    auto const started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(http_get_with("localhost", "/", "", limits)),
        "error: Réseau indisponible : Connection timed out (os error 110)");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}
