// The update check and the installer download against a real TLS server on loopback
// (update_server.py) with a throw-away certificate authority; starting an installer is faked at
// the process boundary (a fake pkexec first on PATH, or a downloaded shell script as the AppImage).
// These tests link the test build of the updater, which reaches every address on "localhost" at
// the port VONE_TEST_HTTPS_PORT names; the shipped updater honours neither.
#include "updater/installer.h"
#include "../peers/peer_process.h"

#include "core/unique_fd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using vone::UniqueFd;
using vone::updater::check_for_update;
using vone::updater::download_and_run_update;
using vone::updater::FetchSettings;
using vone::updater::sha256_hex;

namespace {

namespace fs = std::filesystem;

// VONE_TEST_SOURCE_DIR comes from the build and locates update_server.py, fake-bin and the peer
// scripts.
std::string const HERE = VONE_TEST_SOURCE_DIR;
std::string const PEERS = HERE + "/../peers";
std::string const PYTHON = "/usr/bin/python3";
// Served files are named after the request path with the inner "/" written as "__": the manifest
// request "GET /updates/….json" is answered from this file, and "/f/suite.deb" from
// "f__suite.deb".
constexpr char const* MANIFEST = "updates__velmarix-suite.json";

// Flattens a result into its value or "error: " plus the message, so a whole outcome compares in
// one assertion.
std::string outcome(vone::Result<std::string> const& result)
{
    return result ? result.value() : "error: " + result.error().text;
}

std::string read_all(fs::path const& path)
{
    // A missing file reads as empty text, which wait_for_content relies on before a log appears.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_all(fs::path const& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

// Waits, at most 10 seconds, until the file holds expected; returns what it holds at the end.
std::string wait_for_content(fs::path const& path, std::string const& expected)
{
    // The installer or pkexec is started in the background and may write its log after the
    // download call returns, so the file is polled every 20 ms.
    auto const until = std::chrono::steady_clock::now() + 10s;
    std::string content;
    while (std::chrono::steady_clock::now() < until) {
        content = read_all(path);
        if (content == expected)
            break;
        usleep(20'000);
    }
    return content;
}

using Child = vone::test::PeerProcess;

// An installer that is a shell script: started, it appends its own path to the file named by
// VONE_FAKE_INSTALLER_LOG, followed by its count of arguments. Comment lines bring it to the size
// the download must have.
std::string script_installer(std::size_t size = 120'000)
{
    // The script writes "$0 $#" so that each test can check which file was started and that it got
    // no arguments.
    std::string script = "#!/bin/sh\nprintf '%s %s\\n' \"$0\" \"$#\" >> \"$VONE_FAKE_INSTALLER_LOG\"\nexit 0\n";
    while (script.size() < size)
        script += "# padding padding padding padding padding padding padding padding padding padding\n";
    // Padding overshoots the size, is cut to size - 1, and a newline ends it. For 100'000 the
    // script is exactly 100'000 bytes and ends in a full line.
    script.resize(size - 1);
    script += '\n';
    return script;
}

// No Content-Length: the body is everything after the blank line, up to the close.
std::string ok_response(std::string_view body) { return "HTTP/1.1 200 OK\r\n\r\n" + std::string(body); }

class UpdaterServerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A private root for the whole suite. test_pki.py writes a certificate authority and a
        // localhost certificate into pki. SSL_CERT_FILE names that authority, and SSL_CERT_DIR
        // names an empty folder, so the server's certificate is checked against the test
        // authority.
        char pattern[] = "/tmp/vone-updater-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_root = pattern;
        s_pki = s_root / "pki";
        Child pki;
        ASSERT_EQ(pki.start({ PYTHON, PEERS + "/test_pki.py", s_pki.string() }), "");
        ASSERT_TRUE(pki.wait_success());
        fs::create_directory(s_root / "no-certs");
        setenv("SSL_CERT_FILE", (s_pki / "ca.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (s_root / "no-certs").c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        // Errors are ignored so that a missing or half-made root cannot fail teardown.
        fs::remove_all(s_root, ignored);
    }

    void SetUp() override
    {
        // Each test gets a folder named after it: served holds the canned responses, tmp becomes
        // TMPDIR where downloads are saved, and the three logs are where the fake pkexec, opener
        // and installer write.
        m_folder = s_root / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder / "served");
        fs::create_directories(m_folder / "tmp");
        setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
        setenv("VONE_FAKE_PKEXEC_LOG", (m_folder / "pkexec.log").c_str(), 1);
        setenv("VONE_FAKE_OPENER_LOG", (m_folder / "opener.log").c_str(), 1);
        setenv("VONE_FAKE_INSTALLER_LOG", (m_folder / "installer.log").c_str(), 1);
        // APPIMAGE and APPDIR are cleared so that the AppImage replacement runs only in tests that
        // set them.
        unsetenv("APPIMAGE");
        unsetenv("APPDIR");
        char const* path = std::getenv("PATH");
        m_saved_path = path ? path : "";
        // fake-bin goes first on PATH, so its pkexec and xdg-open are found before any real ones.
        setenv("PATH", (HERE + "/fake-bin:" + m_saved_path).c_str(), 1);
    }

    void TearDown() override
    {
        // The server is stopped before PATH and the port variable are restored.
        m_server.reset();
        setenv("PATH", m_saved_path.c_str(), 1);
        unsetenv("VONE_TEST_HTTPS_PORT");
    }

    // connections bounds how many requests the server answers. A download fetches the manifest and
    // then the file, two connections, and each redirect adds one.
    void start_server(int connections)
    {
        m_server = std::make_unique<Child>();
        ASSERT_EQ(m_server->start({ PYTHON, HERE + "/update_server.py", "--cert", (s_pki / "localhost.pem").string(),
                      "--key", (s_pki / "localhost.key").string(), "--folder", (m_folder / "served").string(),
                      "--connections", std::to_string(connections), "--time-limit", "30" }),
            "");
        auto const line = m_server->read_line();
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        // The server prints "PORT n" once it listens. The text after "PORT " becomes the port the
        // test build of the updater connects to.
        setenv("VONE_TEST_HTTPS_PORT", line->substr(5).c_str(), 1);
    }

    void serve(std::string const& name, std::string_view response) const
    {
        // The whole raw HTTP response for a request path; request reads back what the server
        // received for it.
        write_all(m_folder / "served" / (name + ".http"), response);
    }

    std::string request(std::string const& name) const { return read_all(m_folder / "served" / (name + ".request")); }

    // The entries of the temporary folder: downloads go to one private folder there.
    std::size_t temporary_entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder / "tmp"), {}));
    }

    // The files under the temporary folder: a refused download leaves none.
    std::vector<std::string> temporary_files() const
    {
        std::vector<std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator(m_folder / "tmp")) {
            if (!entry.is_directory())
                files.push_back(entry.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The private download folder is named with the effective user id, so each user has their own.
    fs::path download_folder() const { return m_folder / "tmp" / ("Velmarix-Suite-Update-" + std::to_string(geteuid())); }

    static inline fs::path s_root;
    static inline fs::path s_pki;
    fs::path m_folder;
    std::string m_saved_path;
    std::unique_ptr<Child> m_server;
};

} // namespace

TEST_F(UpdaterServerTest, CheckOnlineThenOffline)
{
    start_server(2);
    serve(MANIFEST,
        ok_response(R"({"version":"1.0.30","notes":"Corrections",)"
                    R"("linux":{"debUrl":"https://www.velmarix.example/f/a.deb"}})"));
    // The manifest offers 1.0.30 against the running 1.0.29, so an update is available, and debUrl
    // becomes downloadUrl. Fields absent from the manifest come back empty.
    EXPECT_EQ(vone::core::OrderedJson(check_for_update()).dump(),
        R"({"currentVersion":"1.0.29","latestVersion":"1.0.30","updateAvailable":true,"notes":"Corrections",)"
        R"("releasedAt":"","downloadUrl":"https://www.velmarix.example/f/a.deb","online":true})");
    // The exact request sent: the manifest path, the host, a User-Agent with the running version,
    // and Connection: close.
    EXPECT_EQ(request(MANIFEST),
        "GET /updates/velmarix-suite.json HTTP/1.1\r\nHost: www.velmarix.example\r\nUser-Agent: VelmarixSuite/1.0.29\r\n"
        "Accept: */*\r\nConnection: close\r\n\r\n");

    // A redirect off the maker's host is an offline answer, not an error.
    serve(MANIFEST, "HTTP/1.1 302 Found\r\nLocation: https://elsewhere.example/updates/velmarix-suite.json\r\n\r\n");
    // Offline, the latest version equals the current one and no update is offered.
    EXPECT_EQ(vone::core::OrderedJson(check_for_update()).dump(),
        R"({"currentVersion":"1.0.29","latestVersion":"1.0.29","updateAvailable":false,"notes":"",)"
        R"("releasedAt":"","downloadUrl":"","online":false})");

    // The server has served its two connections and gone: nothing listens any more.
    m_server.reset();
    EXPECT_FALSE(check_for_update().online);
}

TEST_F(UpdaterServerTest, VerifiedPackageIsSavedPrivatelyAndHandedToPkexec)
{
    start_server(3);
    std::string const package = script_installer();
    // The digest may be written in upper case with white space around it.
    std::string digest = sha256_hex(package);
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    serve(MANIFEST, ok_response(R"({"version":"1.0.30","linux":{"debSha256":" )" + digest + R"(\n"}})"));
    // The download goes through a redirect to a subdomain of the maker's host.
    serve("f__Velmarix.DEB", "HTTP/1.1 302 Found\r\nLocation: https://dl.www.velmarix.example/files/suite.deb\r\n\r\n");
    serve("files__suite.deb", ok_response(package));

    // The address ends in ".DEB", yet the saved name below is ".deb", so the kind is chosen
    // without regard to case.
    auto const result = download_and_run_update("https://www.velmarix.example/f/Velmarix.DEB");
    ASSERT_TRUE(result) << result.error().text;
    fs::path const saved = *result;
    EXPECT_EQ(saved.filename(), "Velmarix-Suite-Update.deb");
    EXPECT_EQ(saved.parent_path().parent_path(), m_folder / "tmp");
    EXPECT_EQ(read_all(saved), package);
    struct stat folder_status {};
    struct stat file_status {};
    ASSERT_EQ(stat(saved.parent_path().c_str(), &folder_status), 0);
    ASSERT_EQ(stat(saved.c_str(), &file_status), 0);
    // The folder is private to the user and the package is readable only by the user.
    EXPECT_EQ(folder_status.st_mode & 07777, 0700u);
    EXPECT_EQ(file_status.st_mode & 07777, 0600u);
    // After the redirect, the Host header names the subdomain, not the first host.
    EXPECT_TRUE(request("files__suite.deb").find("\r\nHost: dl.www.velmarix.example\r\n") != std::string::npos);

    // The fake pkexec writes each argument on its own line, so this is pkexec running "dpkg -i" on
    // the saved package.
    std::string const expected = "dpkg\n-i\n" + saved.string() + "\n";
    EXPECT_EQ(wait_for_content(m_folder / "pkexec.log", expected), expected);
    // Once pkexec is used, the desktop opener is not called.
    EXPECT_FALSE(fs::exists(m_folder / "opener.log"));
}

TEST_F(UpdaterServerTest, WithoutPkexecThePackageGoesToTheDesktopOpener)
{
    start_server(2);
    std::string const package = script_installer();
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})"));
    serve("f__suite.deb", ok_response(package));
    // A search path with the fake opener and no pkexec.
    fs::create_directories(m_folder / "bin");
    fs::copy_file(HERE + "/../fake-bin/xdg-open", m_folder / "bin" / "xdg-open");
    // PATH now holds only the fake opener, so no pkexec can be found and the package goes to the
    // opener instead.
    setenv("PATH", (m_folder / "bin").c_str(), 1);

    auto const result = download_and_run_update("https://www.velmarix.example/f/suite.deb");
    ASSERT_TRUE(result) << result.error().text;
    std::string const expected = *result + "\n";
    EXPECT_EQ(wait_for_content(m_folder / "opener.log", expected), expected);
}

TEST_F(UpdaterServerTest, WindowsInstallerIsKeptButCannotStart)
{
    start_server(2);
    std::string const installer = script_installer();
    serve(MANIFEST, ok_response(R"({"version":"2","windows":{"exeSha256":")" + sha256_hex(installer) + R"("}})"));
    serve("f__setup.exe", ok_response(installer));
    // The exe is saved, but starting it fails with errno 13 (EACCES) and the error is reported.
    // The saved folder stays, and the script never ran.
    EXPECT_EQ(outcome(download_and_run_update("https://www.velmarix.example/f/setup.exe")),
        "error: Impossible de lancer la mise à jour : Permission denied (os error 13)");
    ASSERT_EQ(temporary_entries(), 1u);
    EXPECT_FALSE(fs::exists(m_folder / "installer.log"));
}

TEST_F(UpdaterServerTest, AppImageReplacesTheRunningOneAndStartsIt)
{
    start_server(2);
    // 100'000 bytes passes, while 99'999 is refused as incomplete below.
    std::string const installer = script_installer(100'000); // exactly the smallest size accepted
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"appimageSha256":")" + sha256_hex(installer) + R"("}})"));
    serve("f__suite.AppImage", ok_response(installer));
    fs::path const running = m_folder / "Suite-1.0.29.AppImage";
    write_all(running, "old version");
    // As the AppImage runtime sets them: the mounted image holds the running program.
    setenv("APPIMAGE", running.c_str(), 1);
    // APPDIR is set to the folder of this test program, which is what makes APPIMAGE count as
    // describing the running program.
    setenv("APPDIR", fs::canonical("/proc/self/exe").parent_path().c_str(), 1);

    auto const result = download_and_run_update("https://www.velmarix.example/f/suite.AppImage");
    unsetenv("APPIMAGE");
    unsetenv("APPDIR");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(fs::path(*result).filename(), "Velmarix-Suite-Update.AppImage");
    // The running AppImage now holds the download, no ".new" file is left beside it, and the
    // script is started from the running path with no arguments.
    EXPECT_EQ(read_all(running), installer);
    EXPECT_FALSE(fs::exists(m_folder / "Suite-1.0.29.AppImage.new"));
    std::string const expected = running.string() + " 0\n";
    EXPECT_EQ(wait_for_content(m_folder / "installer.log", expected), expected);
}

TEST_F(UpdaterServerTest, AppImageVariablesThatDoNotDescribeThisProgramReplaceNothing)
{
    std::string const installer = script_installer();
    fs::path const document = m_folder / "report.odt";
    fs::create_directories(m_folder / "elsewhere");
    struct Case {
        char const* name;
        std::optional<fs::path> appdir;
        fs::path appimage;
    };
    // Each case leaves APPIMAGE pointing at something that must not be replaced: APPDIR unset,
    // APPDIR not holding this program, or APPIMAGE naming a folder.
    Case const cases[] = {
        { "APPIMAGE alone", std::nullopt, document },
        { "APPDIR that does not hold this program", m_folder / "elsewhere", document },
        { "APPIMAGE naming a folder", fs::canonical("/proc/self/exe").parent_path(), m_folder / "elsewhere" },
    };
    // Two connections per case: the manifest and the file.
    start_server(2 * static_cast<int>(std::size(cases)));
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"appimageSha256":")" + sha256_hex(installer) + R"("}})"));
    serve("f__suite.AppImage", ok_response(installer));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(document, "mon rapport");
        fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write);
        fs::remove(m_folder / "installer.log");
        setenv("APPIMAGE", c.appimage.c_str(), 1);
        if (c.appdir)
            setenv("APPDIR", c.appdir->c_str(), 1);
        auto const result = download_and_run_update("https://www.velmarix.example/f/suite.AppImage");
        unsetenv("APPIMAGE");
        unsetenv("APPDIR");
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(read_all(document), "mon rapport");
        // The document's content and its 0600 permissions both stay as they were.
        EXPECT_EQ(fs::status(document).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // The saved file is started, as when no AppImage runs.
        std::string const expected = *result + " 0\n";
        EXPECT_EQ(wait_for_content(m_folder / "installer.log", expected), expected);
    }
}

TEST_F(UpdaterServerTest, DownloadsShareOnePrivateFolderAndReplaceTheirKind)
{
    // Three downloads of two connections each.
    start_server(6);
    std::string const first = script_installer();
    std::string const second = script_installer(150'000);
    for (auto const* package : { &first, &second }) {
        serve(MANIFEST, ok_response(R"({"version":"2","linux":{"debSha256":")" + sha256_hex(*package) + R"("}})"));
        serve("f__suite.deb", ok_response(*package));
        auto const result = download_and_run_update("https://www.velmarix.example/f/suite.deb");
        ASSERT_TRUE(result) << result.error().text;
        // The second .deb download overwrites the first at the same path.
        EXPECT_EQ(fs::path(*result), download_folder() / "Velmarix-Suite-Update.deb");
        EXPECT_EQ(read_all(*result), *package);
    }
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"appimageSha256":")" + sha256_hex(first) + R"("}})"));
    serve("f__suite.AppImage", ok_response(first));
    ASSERT_TRUE(download_and_run_update("https://www.velmarix.example/f/suite.AppImage"));
    // The AppImage is saved next to the .deb in the same folder, which is the only entry in tmp.
    EXPECT_EQ(temporary_entries(), 1u);
    EXPECT_EQ(temporary_files(), (std::vector<std::string> { "Velmarix-Suite-Update.AppImage", "Velmarix-Suite-Update.deb" }));
    struct stat folder {};
    // lstat, so a link in the folder's place would not pass as a folder.
    ASSERT_EQ(lstat(download_folder().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

TEST_F(UpdaterServerTest, DownloadFolderThatIsALinkIsNotFollowed)
{
    // Another user could have made the folder's name a link to a place of their choosing.
    fs::create_directories(m_folder / "planted");
    // The folder's name is taken by a link to another folder before any download.
    fs::create_directory_symlink(m_folder / "planted", download_folder());
    start_server(2);
    std::string const package = script_installer();
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})"));
    serve("f__suite.deb", ok_response(package));
    auto const result = download_and_run_update("https://www.velmarix.example/f/suite.deb");
    ASSERT_FALSE(result);
    // The download fails on writing, nothing is written through the link, and pkexec never runs.
    EXPECT_TRUE(result.error().text.starts_with("Écriture impossible : ")) << result.error().text;
    EXPECT_TRUE(fs::is_empty(m_folder / "planted"));
    EXPECT_FALSE(fs::exists(m_folder / "pkexec.log"));
}

TEST_F(UpdaterServerTest, ManifestMustBeSmallAndAnsweredWithStatus200)
{
    std::string const package = script_installer();
    std::string const manifest = R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})";
    struct Case {
        char const* name;
        std::string response;
        std::string download_error;
    };
    Case const cases[] = {
        { "2 MiB", ok_response(manifest + std::string(2 * 1024 * 1024, ' ')), "error: Réponse serveur trop volumineuse" },
        { "500 naming 200", "HTTP/1.1 500 Internal 200\r\n\r\n" + manifest, "error: Serveur : HTTP/1.1 500 Internal 200" },
    };
    start_server(2 * static_cast<int>(std::size(cases)));
    serve("f__suite.deb", ok_response(package));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        serve(MANIFEST, c.response);
        // For the check, both failures mean offline, not an error.
        EXPECT_FALSE(check_for_update().online);
        EXPECT_EQ(outcome(download_and_run_update("https://www.velmarix.example/f/suite.deb")), c.download_error);
    }
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_FALSE(fs::exists(m_folder / "pkexec.log"));
}

TEST_F(UpdaterServerTest, AppImageWithoutARunningOneStartsTheSavedFile)
{
    start_server(2);
    std::string const installer = script_installer();
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"appimageSha256":")" + sha256_hex(installer) + R"("}})"));
    // The lower-case ".appimage" address is still saved as ".AppImage".
    serve("f__suite.appimage", ok_response(installer));

    auto const result = download_and_run_update("https://www.velmarix.example/f/suite.appimage");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(fs::path(*result).filename(), "Velmarix-Suite-Update.AppImage");
    struct stat status {};
    ASSERT_EQ(stat(result->c_str(), &status), 0);
    // The saved AppImage is made executable by its owner, 0700, and started directly.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    std::string const expected = *result + " 0\n";
    EXPECT_EQ(wait_for_content(m_folder / "installer.log", expected), expected);
}

TEST_F(UpdaterServerTest, RefusedDownloadsStartNothingAndLeaveNoFile)
{
    std::string const package = script_installer();
    std::string const other = sha256_hex("something else");
    struct Case {
        std::string name;
        std::string manifest;
        std::string download; // the response to the download request
        std::string expected;
    };
    // In "one byte short" the manifest's digest does not match either, yet the error is about
    // size, so the size is checked before the digest. A digest of 63 digits counts as missing. A
    // redirect off the host is an error here, where the update check would report offline.
    Case const cases[] = {
        { "digest mismatch", R"({"version":"2","linux":{"debSha256":")" + other + R"("}})", ok_response(package),
            "error: Vérification d'intégrité SHA-256 échouée (attendu " + other + ", reçu " + sha256_hex(package)
                + "). Exécution annulée par sécurité." },
        { "digest of 63 digits", R"({"version":"2","linux":{"debSha256":")" + other.substr(1) + R"("}})",
            ok_response(package), "error: Empreinte SHA-256 absente ou invalide dans le manifeste de mise à jour." },
        { "no linux section", R"({"version":"2"})", ok_response(package),
            "error: Empreinte SHA-256 absente ou invalide dans le manifeste de mise à jour." },
        { "one byte short", R"({"version":"2","linux":{"debSha256":")" + other + R"("}})",
            ok_response(package.substr(0, 99'999)),
            "error: Le fichier de mise à jour téléchargé semble incomplet." },
        { "redirect off the maker's host", R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})",
            "HTTP/1.1 301 Moved\r\nLocation: https://www.velmarix.example.evil.example/suite.deb\r\n\r\n",
            "error: Serveur de mise à jour non autorisé." },
        { "redirect to a host holding \"?\"", R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})",
            "HTTP/1.1 302 Found\r\nLocation: https://evil.example?.www.velmarix.example/suite.deb\r\n\r\n",
            "error: Serveur de mise à jour non autorisé." },
        { "redirect to plain http", R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})",
            "HTTP/1.1 302 Found\r\nLocation: http://www.velmarix.example/suite.deb\r\n\r\n",
            "error: Serveur : HTTP/1.1 302 Found" },
        { "invalid manifest", R"({"version":"2","notes":null})", ok_response(package),
            "error: Manifeste de mise à jour invalide." },
    };
    // Two connections per case are allowed.
    start_server(2 * static_cast<int>(std::size(cases)));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        serve(MANIFEST, ok_response(c.manifest));
        serve("f__suite.deb", c.download);
        EXPECT_EQ(outcome(download_and_run_update("https://www.velmarix.example/f/suite.deb")), c.expected);
    }
    // No refused download leaves a file or starts pkexec.
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_FALSE(fs::exists(m_folder / "pkexec.log"));
}

TEST_F(UpdaterServerTest, OversizeDownloadIsCutOff)
{
    start_server(2);
    std::string const package = script_installer(300'000);
    serve(MANIFEST, ok_response(R"({"version":"2","linux":{"debSha256":")" + sha256_hex(package) + R"("}})"));
    serve("f__suite.deb", ok_response(package));
    FetchSettings settings = vone::updater::default_fetch_settings();
    // The limit is below the 300'000-byte package but far above the manifest, so only the package
    // fetch goes over it.
    settings.max_response_bytes = 200'000;
    EXPECT_EQ(outcome(download_and_run_update("https://www.velmarix.example/f/suite.deb", settings)),
        "error: Réponse serveur trop volumineuse");
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_FALSE(fs::exists(m_folder / "pkexec.log"));
}

TEST(DownloadAddress, RefusedBeforeAnyRequest)
{
    // No server runs and none is reached: every address fails the prefix test first.
    setenv("VONE_TEST_HTTPS_PORT", "1", 1);
    std::string const refused = "error: URL de mise à jour non autorisée : domaine www.velmarix.example requis.";
    for (std::string_view address : { "https://dl.www.velmarix.example/a.deb", "https://WWW.velmarix.example/a.deb",
             "https://www.velmarix.example:443/a.deb", "http://www.velmarix.example/a.deb", "https://www.velmarix.example",
             "https://www.velmarix.example.evil.example/a.deb" }) {
        SCOPED_TRACE(address);
        EXPECT_EQ(outcome(download_and_run_update(address)), refused);
    }
}
