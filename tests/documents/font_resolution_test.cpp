// Font download and resolution against a real TLS server on loopback (tests/peers/https_server.py)
// standing in for the web-font services, with a private data folder and a fake folder of installed
// fonts per test.
#include "documents/font_download.h"
#include "../peers/peer_process.h"
#include "documents/font_resolution.h"

#include "core/command_runner.h"
#include "core/test_env.h"
#include "core/unique_fd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using vone::docs::download_font_family;
using vone::docs::ensure_font;
using vone::docs::FontEnsureResult;

namespace {

namespace fs = std::filesystem;

// The folder comes from the build, so the test does not depend on how the compiler spells its own path.
std::string const PEERS = VONE_TEST_PEERS_DIR;
std::string const PYTHON = "/usr/bin/python3";

using Child = vone::test::PeerProcess;

// A font file of n bytes; the bytes differ from file to file so that a mix-up shows.
std::string font_bytes(std::size_t n, char seed)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(seed + i % 7);
    return bytes;
}

std::string http_200(std::string_view body) { return "HTTP/1.1 200 OK\r\nContent-Type: font/ttf\r\n\r\n" + std::string(body); }

// What a result says, as one comparable text: "status requested>resolved [family/requested weight style size]…".
std::string summary(FontEnsureResult const& result)
{
    std::string text = result.status + " " + result.requested + ">" + result.resolved;
    for (auto const& face : result.faces)
        text += " [" + face.family + "/" + face.requested_family + " " + face.weight + " " + face.style + " "
            + std::to_string(face.data_base64.size()) + "]";
    return text;
}

class FontResolutionTest : public vone::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        m_pki = root() / "pki";
        m_served = root() / "served";
        m_installed = root() / "installed";
        fs::create_directories(m_served);
        fs::create_directories(m_installed);
        Child pki;
        ASSERT_EQ(pki.start({ PYTHON, PEERS + "/test_pki.py", m_pki.string() }), "");
        ASSERT_TRUE(pki.wait_success());
        // Only the test authority is trusted: an empty folder stands in for the system's.
        fs::create_directory(root() / "no-certs");
        setenv("SSL_CERT_FILE", (m_pki / "ca.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (root() / "no-certs").c_str(), 1);
        // The test certificate names "localhost", which resolves to the loopback address.
        setenv("VONE_TEST_HOST_OVERRIDE", "localhost", 1);
    }

    void TearDown() override
    {
        m_server.reset();
        unsetenv("VONE_TEST_HTTPS_PORT");
        unsetenv("VONE_TEST_HOST_OVERRIDE");
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        TempHome::TearDown();
    }

    // Starts the web-font services' stand-in for exactly `connections` requests.
    void start_server(int connections)
    {
        m_server = std::make_unique<Child>();
        ASSERT_EQ(m_server->start({ PYTHON, PEERS + "/https_server.py", "--cert", (m_pki / "localhost.pem").string(),
                      "--key", (m_pki / "localhost.key").string(), "--folder", m_served.string(),
                      "--connections", std::to_string(connections), "--time-limit", "30" }),
            "");
        auto const line = m_server->read_line();
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        setenv("VONE_TEST_HTTPS_PORT", line->substr(5).c_str(), 1);
    }

    // True once the server has served all its connections and exited.
    bool server_done() const { return m_server->wait_success(); }

    void serve(std::string const& name, std::string_view reply) const { write_file(m_served / (name + ".http"), std::string(reply)); }
    std::string request(std::string const& name) const { return read_file(m_served / (name + ".request")); }
    bool requested(std::string const& name) const { return fs::exists(m_served / (name + ".request")); }

    fs::path cache_file(std::string const& name) const { return data_dir() / "fonts" / name; }
    std::vector<std::string> installed_folders() const { return { m_installed.string() }; }

    fs::path m_pki;
    fs::path m_served;
    fs::path m_installed;
    std::unique_ptr<Child> m_server;
};

} // namespace

TEST_F(FontResolutionTest, DownloadsAFamilyIntoTheCache)
{
    serve("css2",
        "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n\r\n"
        "@font-face {\n  font-family: 'Open Sans';\n  font-style: italic;\n  font-weight: 400;\n"
        "  src: url(https://fonts.gstatic.com/italic) format('truetype');\n}\n"
        "@font-face {\n  font-family: 'Open Sans';\n  font-style: normal;\n  font-weight: 400;\n"
        "  src: url(https://fonts.gstatic.com/regular) format('truetype');\n}\n"
        "@font-face {\n  font-family: 'Open Sans';\n  font-style: normal;\n  font-weight: 700;\n"
        "  src: url(https://fonts.gstatic.com/bold) format('truetype');\n}\n");
    // 256 bytes is no font; 257 bytes is. The bold file comes in chunks.
    serve("italic", http_200(font_bytes(256, 'i')));
    serve("regular", http_200(font_bytes(257, 'r')));
    std::string const bold = font_bytes(1000, 'b');
    serve("bold", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n12c\r\n" + bold.substr(0, 300) + "\r\n2bc\r\n"
            + bold.substr(300) + "\r\n0\r\n\r\n");
    start_server(4);

    auto const result = ensure_font("  Open Sans ", installed_folders());

    EXPECT_EQ(summary(result), "downloaded Open Sans>Open Sans [Open Sans/Open Sans 400 normal 344] "
                               "[Open Sans/Open Sans 700 normal 1336]");
    EXPECT_EQ(read_file(cache_file("open_sans_400.ttf")), font_bytes(257, 'r'));
    EXPECT_EQ(read_file(cache_file("open_sans_700.ttf")), bold);
    EXPECT_FALSE(fs::exists(cache_file("open_sans_400i.ttf")));
    EXPECT_EQ(request("css2"),
        "GET /css2?family=Open+Sans:ital,wght@0,400;0,700;1,400&display=swap HTTP/1.1\r\n"
        "Host: localhost\r\nUser-Agent: TemporaryUserAgent\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(request("regular"),
        "GET /regular HTTP/1.1\r\nHost: localhost\r\nUser-Agent: TemporaryUserAgent\r\nAccept: */*\r\n"
        "Connection: close\r\n\r\n");
    EXPECT_TRUE(requested("italic"));
    EXPECT_TRUE(requested("bold"));
    EXPECT_TRUE(server_done());
}

// The stylesheet names a foreign host for the regular face: it is never contacted, and the slot
// stays empty while the bold face is still saved.
TEST_F(FontResolutionTest, SkipsFilesOutsideTheFileHost)
{
    serve("css2",
        "HTTP/1.1 200 OK\r\n\r\n"
        "@font-face { font-style: normal; font-weight: 400; src: url(https://localhost/foreign); }\n"
        "@font-face { font-style: normal; font-weight: 400; src: url(https://fonts.gstatic.com/foreign); }\n"
        "@font-face { font-style: normal; font-weight: 700; src: url(https://fonts.gstatic.com/bold); }\n");
    serve("foreign", http_200(font_bytes(500, 'f')));
    serve("bold", http_200(font_bytes(500, 'b')));
    start_server(2);

    auto const saved = download_font_family("Lato");

    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(saved.value(), 1u);
    EXPECT_FALSE(requested("foreign"));
    EXPECT_FALSE(fs::exists(cache_file("lato_400.ttf")));
    EXPECT_EQ(read_file(cache_file("lato_700.ttf")), font_bytes(500, 'b'));
    EXPECT_TRUE(server_done());
}

TEST_F(FontResolutionTest, DownloadFailures)
{
    // The service does not offer the family: all three query forms are tried, the last error kept.
    start_server(3);
    auto const missing = download_font_family("Nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Réponse serveur : HTTP/1.1 404 Not Found");
    EXPECT_EQ(request("css2").substr(0, request("css2").find("\r\n")),
        "GET /css2?family=Nope&display=swap HTTP/1.1");
    EXPECT_TRUE(server_done());

    // A stylesheet that is served but yields no file ends the queries at once.
    fs::remove(m_served / "css2.request");
    serve("css2", "HTTP/1.1 200 OK\r\n\r\n@font-face { font-weight: 400; src: url(https://fonts.gstatic.com/tiny); }");
    serve("tiny", http_200("too small"));
    start_server(2);
    auto const unusable = download_font_family("Crème Brûlée");
    ASSERT_FALSE(unusable);
    EXPECT_EQ(unusable.error().text, "Police « Crème Brûlée » non disponible gratuitement.");
    EXPECT_EQ(request("css2").substr(0, request("css2").find("\r\n")),
        "GET /css2?family=Crme+Brle:ital,wght@0,400;0,700;1,400&display=swap HTTP/1.1");
    EXPECT_TRUE(server_done());

    // A name with nothing to put in the query fails before any request.
    auto const empty = download_font_family("'''");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text, "Nom de police vide.");
}

// Without the network: the cache comes first, then the installed fonts matched on their file names.
TEST_F(FontResolutionTest, CacheThenInstalledFonts)
{
    write_file(cache_file("roboto_400i.ttf"), font_bytes(300, 'r'));
    write_file(cache_file("roboto_700.ttf"), "256 bytes or fewer is no font");
    write_file(m_installed / "Roboto-Regular.ttf", "");
    write_file(m_installed / "Times_New_Roman.ttf", "");
    write_file(m_installed / "sub" / "Georgia.ttf", "");
    write_file(m_installed / "OpenSans-Regular.ttf", "");
    write_file(m_installed / "Fira Sans Bold.OTF", "");
    write_file(m_installed / "Ubuntu-R.ttc", "");
    write_file(m_installed / "\xff" "Lora.ttf", "");

    struct Case {
        std::string_view name, expected;
    };
    Case const cases[] = {
        { " Roboto\t", "cached Roboto>Roboto [Roboto/Roboto 400 italic 400]" },
        { "Times New Roman", "system Times New Roman>Times New Roman" },
        { "TIMESNEWROMAN", "system TIMESNEWROMAN>TIMESNEWROMAN" },
        { "Open Sans", "system Open Sans>Open Sans" },
        { "fira sans", "system fira sans>fira sans" },
        { "Ubuntu", "system Ubuntu>Ubuntu" },
        { "", "unavailable >" },
        { " \u00a0\t", "unavailable >" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(ensure_font(c.name, installed_folders())), c.expected);
    }
    // A folder that cannot be listed is passed over.
    EXPECT_EQ(summary(ensure_font("Ubuntu", { (root() / "missing").string(), m_installed.string() })),
        "system Ubuntu>Ubuntu");
}

// Names the installed fonts do not serve go to the service, then to their look-alike.
TEST_F(FontResolutionTest, FallsBackToTheLookAlike)
{
    write_file(m_installed / "sub" / "TimesNewRoman.ttf", "");
    write_file(m_installed / "OpenSans-Regular.ttf", "");
    write_file(cache_file("tinos_400.ttf"), font_bytes(300, 't'));
    write_file(cache_file("carlito_700.ttf"), font_bytes(400, 'c'));

    // Each name is first asked of the service (three queries, all refused); Arimo is asked too.
    start_server(3 * 6);
    struct Case {
        std::string_view name, expected;
    };
    Case const cases[] = {
        { "Times New Roman", "fallback Times New Roman>Tinos [Tinos/Times New Roman 400 normal 400]" },
        { "CALIBRI", "fallback CALIBRI>Carlito [Carlito/CALIBRI 700 normal 536]" },
        { "Times  New Roman", "unavailable Times  New Roman>" },
        { "Open-Sans", "unavailable Open-Sans>" },
        { "Arial", "unavailable Arial>" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(ensure_font(c.name, installed_folders())), c.expected);
    }
    EXPECT_EQ(request("css2").substr(0, request("css2").find("\r\n")),
        "GET /css2?family=Arimo&display=swap HTTP/1.1");
    EXPECT_TRUE(server_done());
}

// The command as a page calls it: the reply's keys in their order, and no error for an empty name.
TEST_F(FontResolutionTest, CommandRepliesWithTheRecord)
{
    auto const run = vone::test::run_runner({ "fonts_ensure", R"({"fontName":"  "})" });
    EXPECT_EQ(run.line, R"({"ok":true,"value":{"requested":"","resolved":"","status":"unavailable","faces":[]}})");
}
