// The IMAP session and the mailbox operations against a scripted server on loopback
// (imap_script_server.py), for what real servers never send: refusals, missing or refused STARTTLS,
// continuation requests, literal names, odd counts and endless lines.
#include "mail/imap_operations.h"
#include "mail/imap_session.h"
#include "mail/mail_accounts.h"
#include "mail/mail_folders.h"

#include "../core/test_env.h"
#include "../peers/peer_process.h"
#include "core/base64.h"
#include "core/json_decode.h"
#include "core/sys.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vone::mail {
namespace {

namespace fs = std::filesystem;
using core::Json;
using namespace std::chrono_literals;

// Both paths are built by joining string literals, from the source directory the build passes in
// as VONE_TEST_SOURCE_DIR.
std::string const PEERS = VONE_TEST_SOURCE_DIR "/../peers";
std::string const SCRIPT_SERVER = VONE_TEST_SOURCE_DIR "/imap_script_server.py";

// Script steps are JSON arrays that name a server action, plus its text where the action needs
// one.
Json send(std::string text) { return Json::array({ "send", std::move(text) }); }
Json recv() { return Json::array({ "recv" }); }

// Greeting, CAPABILITY (A0001) and LOGIN (A0002) accepted, the server naming capabilities.
std::vector<Json> plain_login(std::string const& capabilities = "IMAP4rev1")
{
    // Each recv step takes one client command, in order, so CAPABILITY is tagged A0001 and LOGIN
    // is tagged A0002. The capabilities string is repeated in the LOGIN response code.
    return { send("* OK ready\r\n"), recv(), send("* CAPABILITY " + capabilities + "\r\nA0001 OK\r\n"), recv(),
        send("A0002 OK [CAPABILITY " + capabilities + "] Logged in\r\n") };
}

// Takes the left list by value and appends the right one, so plain_login() can be extended inline
// with a test's own steps.
std::vector<Json> operator+(std::vector<Json> a, std::vector<Json> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ServeOptions {
    std::string host = "127.0.0.1";
    bool tls = false;
};

class ScriptedImap : public test::TempHome {
protected:
    // Runs once per suite. It makes a temporary root, writes the test PKI under root/pki, and then
    // points OpenSSL's trust settings at an empty location.
    static void SetUpTestSuite()
    {
        // mkdtemp rewrites the XXXXXX in place, so pattern ends up holding the name of the
        // directory it created.
        char pattern[] = "/tmp/vone-imap-script-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_root = pattern;
        test::PeerProcess maker;
        // start returns an empty string on success, so any other text fails the assertion and
        // shows the reason.
        ASSERT_EQ(maker.start({ "/usr/bin/python3", PEERS + "/test_pki.py", (s_root / "pki").string() }), "");
        ASSERT_TRUE(maker.wait_success());
        // Nothing is trusted: only the loopback rule lets a certificate through.
        fs::create_directories(s_root / "no-certs");
        ::setenv("SSL_CERT_FILE", (s_root / "no-certs" / "none.pem").c_str(), 1);
        ::setenv("SSL_CERT_DIR", (s_root / "no-certs").c_str(), 1);
    }
    // Removing the root also removes every script file and every .received log the tests wrote.
    static void TearDownTestSuite() { fs::remove_all(s_root); }

    // Starts the server with these steps; use with ASSERT_NO_FATAL_FAILURE.
    void serve(std::vector<Json> const& steps, ServeOptions const& options = {})
    {
        auto const* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name plus a counter that grows on each serve call gives every case in a loop
        // its own script file and its own received log.
        m_script = s_root / (std::string(info->name()) + "-" + std::to_string(++m_count) + ".json");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // server process is started to read the script.
        std::ofstream(m_script) << Json(steps).dump();
        std::vector<std::string> args = { "/usr/bin/python3", SCRIPT_SERVER, "--script", m_script.string(), "--host",
            options.host, "--cert", (s_root / "pki" / "localhost.pem").string(), "--key",
            (s_root / "pki" / "localhost.key").string() };
        if (options.tls)
            args.push_back("--tls");
        m_server = std::make_unique<test::PeerProcess>();
        ASSERT_EQ(m_server->start(args), "");
        // The server's first output line must be "PORT n". substr(5) skips that prefix, and the
        // rest is parsed as the port.
        auto const line = m_server->read_line();
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        m_port = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
        m_host = options.host;
    }

    // Every line the client sent, once the server has ended.
    std::string received()
    {
        // wait_success blocks until the server exits, so the .received file is complete before it
        // is read.
        EXPECT_TRUE(m_server->wait_success());
        return read_file(m_script.string() + ".received");
    }

    ImapConnectSettings settings(std::string password = "secret", std::string auth_type = "password") const
    {
        // The third field, secure, is left false so the connection starts in plain text and the
        // STARTTLS rules apply. The 5-second receive timeout keeps a stalled script from hanging
        // the test.
        ImapConnectSettings s { m_host, m_port, false, "user@example.test", std::move(password), std::move(auth_type) };
        s.timeouts.receive = 5s;
        return s;
    }

    // A stored account pointing at the server.
    std::string save_account()
    {
        MailAccountInput input;
        input.email = "user@example.test";
        input.imap_host = m_host;
        input.imap_port = m_port;
        input.smtp_host = m_host;
        input.smtp_port = 25;
        input.password = "secret";
        // If saving fails, a non-fatal failure is recorded and an empty id is returned, so later
        // calls fail in a visible way.
        auto const saved = mail_save_account(input, std::chrono::system_clock::now());
        EXPECT_TRUE(saved);
        return saved ? saved->id : "";
    }

    std::string outcome(Result<ImapSession> const& session) const
    {
        // Collapses a connection attempt to "connected" or to its error text, so tables can
        // compare either outcome as a string.
        return session ? std::string("connected") : session.error().text;
    }

    // s_root is shared by the whole suite, while m_count numbers the serve calls made within one
    // test.
    static inline fs::path s_root;
    fs::path m_script;
    std::unique_ptr<test::PeerProcess> m_server;
    std::string m_host;
    std::uint16_t m_port = 0;
    int m_count = 0;
};

TEST_F(ScriptedImap, GreetingRefusals)
{
    struct Case {
        char const* name;
        std::vector<Json> steps;
        std::string expected;
    };
    // A lower-case BYE still counts as a refusal, and only the outer spaces are trimmed, so the
    // double space inside stays. Nine MiB with no line end triggers the too-long error.
    Case const cases[] = {
        { "closed without a greeting", { Json::array({ "close" }) }, "Le serveur a fermé la connexion immédiatement." },
        { "BYE in lower case, repeated trimmed", { send("* bye  Too many connections \r\n") },
            "Connexion refusée par 127.0.0.1 : * bye  Too many connections" },
        { "a greeting that never ends", { Json::array({ "send_bytes", 9 * 1024 * 1024, "x" }) },
            "Réponse du serveur trop longue." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(serve(c.steps));
        EXPECT_EQ(outcome(imap_connect(settings())), c.expected);
        // In every refusal case the client gives up before sending any command.
        EXPECT_EQ(received(), "");
    }
}

TEST_F(ScriptedImap, ConnectionRefusedNamesHostAndPort)
{
    // A port that was free a moment ago: nothing listens there.
    UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto const port = ntohs(address.sin_port);
    // Closing the socket frees the port, and since nothing ever listened there, connect is
    // refused.
    probe.reset();
    m_host = "127.0.0.1";
    m_port = port;
    // The error names the host and port and includes the OS error text with its errno number.
    EXPECT_EQ(outcome(imap_connect(settings())),
        "Connexion au serveur 127.0.0.1:" + std::to_string(port)
            + " impossible (Connection refused (os error 111)). Vérifiez votre connexion Internet ou l’adresse du "
              "serveur.");
}

TEST_F(ScriptedImap, ConnectGivesUpAfterItsTimeOut)
{
    // A listener whose queue is full and that never accepts: further connections are left waiting.
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 means the few non-blocking connects below are enough to fill the queue.
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<UniqueFd> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        (void)::connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    m_host = "127.0.0.1";
    m_port = ntohs(address.sin_port);
    auto waiting = settings();
    // The short connect timeout keeps the test quick; the failure then carries the ETIMEDOUT text.
    waiting.timeouts.connect = 300ms;
    EXPECT_EQ(outcome(imap_connect(waiting)),
        "Connexion au serveur 127.0.0.1:" + std::to_string(m_port)
            + " impossible (Connection timed out (os error 110)). Vérifiez votre connexion Internet ou l’adresse du "
              "serveur.");
}

TEST_F(ScriptedImap, AddressesAreCheckedAgainstIpNames)
{
    // The authority is trusted, but the certificate names only localhost: 127.0.0.2 must not pass.
    ::setenv("SSL_CERT_FILE", (s_root / "pki" / "ca.pem").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(serve({ send("* OK hi\r\n") }, { .host = "127.0.0.2", .tls = true }));
    auto secure = settings();
    // secure true means TLS from the moment of connection, matching the server's --tls option,
    // rather than STARTTLS.
    secure.secure = true;
    auto const refused = outcome(imap_connect(secure));
    ::setenv("SSL_CERT_FILE", (s_root / "no-certs" / "none.pem").c_str(), 1);
    EXPECT_EQ(refused, "Connexion sécurisée impossible avec 127.0.0.2 : certificate verify failed (IP address mismatch)");
}

TEST_F(ScriptedImap, LoopbackWithoutStarttlsLogsInPlainWithEscapedPassword)
{
    // After login the NOOP gets a lower-case ok, which counts as success. The server then reads
    // LOGOUT and closes without answering it.
    ASSERT_NO_FATAL_FAILURE(serve(plain_login("IMAP4rev1 UIDPLUS") + std::vector<Json> { recv(),
        send("* 1 EXISTS\r\nA0003 ok done\r\n"), recv(), Json::array({ "close" }) }));
    // The raw password holds a quote and a backslash, and each goes out escaped with a backslash
    // inside the quoted LOGIN argument.
    auto session = imap_connect(settings(R"(p"a\ss)"));
    ASSERT_TRUE(session) << session.error().text;
    EXPECT_FALSE(session->is_tls());
    // The capabilities come from the LOGIN response code, "IMAP4rev1 UIDPLUS".
    EXPECT_TRUE(session->advertises("UIDPLUS"));
    EXPECT_FALSE(session->advertises("MOVE"));
    auto const reply = imap_command(*session, "NOOP");
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status_line, "A0003 ok done");
    // The server closes without answering LOGOUT: the session still ends quietly.
    imap_logout(std::move(session).value());
    // The tag grows by one for each command, so LOGOUT is A0004 even though it got no answer.
    EXPECT_EQ(received(), "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"p\\\"a\\\\ss\"\nA0003 NOOP\nA0004 LOGOUT\n");
}

TEST_F(ScriptedImap, StarttlsOnLoopback)
{
    struct Case {
        char const* name;
        std::vector<Json> steps;
        bool tls;
        std::string expected_lines;
    };
    // In the first case the greeting already lists capabilities, so no CAPABILITY command is sent,
    // and a BAD on loopback falls back to plain LOGIN. In the second case the counter continues
    // after the upgrade, and the capabilities in the LOGIN reply replace the earlier ones.
    Case const cases[] = {
        { "refused with BAD: plain login",
            { send("* OK [CAPABILITY IMAP4rev1 STARTTLS] hi\r\n"), recv(), send("A0001 BAD not now\r\n"), recv(),
                send("A0002 OK Logged in\r\n") },
            false, "A0001 STARTTLS\nA0002 LOGIN \"user@example.test\" \"secret\"\n" },
        { "offered by CAPABILITY: upgraded, tags go on, any certificate accepted",
            { send("* OK hi\r\n"), recv(), send("* CAPABILITY IMAP4rev1 STARTTLS\r\nA0001 OK\r\n"), recv(),
                send("A0002 OK Begin TLS\r\n"), Json::array({ "starttls" }), recv(),
                send("* CAPABILITY IMAP4rev1 MOVE\r\nA0003 OK Logged in\r\n") },
            true, "A0001 CAPABILITY\nA0002 STARTTLS\nA0003 LOGIN \"user@example.test\" \"secret\"\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(serve(c.steps));
        auto session = imap_connect(settings());
        ASSERT_TRUE(session) << session.error().text;
        EXPECT_EQ(session->is_tls(), c.tls);
        // MOVE appears only in the second case's post-login capabilities, so it is advertised
        // exactly when TLS was set up.
        EXPECT_EQ(session->advertises("MOVE"), c.tls);
        // Assigning an Error destroys the session without LOGOUT, which is why the expected lines
        // stop at LOGIN.
        session = Error {}; // dropped: closed without LOGOUT
        EXPECT_EQ(received(), c.expected_lines);
    }
}

TEST_F(ScriptedImap, OtherHostsNeverSendThePasswordInClear)
{
    struct Case {
        char const* name;
        std::vector<Json> steps;
        std::string expected;
        std::string expected_lines;
    };
    Case const cases[] = {
        { "STARTTLS not offered",
            { send("* OK hi\r\n"), recv(), send("* CAPABILITY IMAP4rev1\r\nA0001 OK\r\n") },
            "Le serveur (127.0.0.2) ne propose pas STARTTLS : connexion non chiffrée refusée.", "A0001 CAPABILITY\n" },
        { "STARTTLS refused",
            { send("* OK [CAPABILITY IMAP4rev1 STARTTLS] hi\r\n"), recv(), send("A0001 BAD not now\r\n") },
            "Négociation STARTTLS impossible avec 127.0.0.2 : A0001 BAD not now", "A0001 STARTTLS\n" },
        { "STARTTLS to an unchecked certificate",
            { send("* OK [CAPABILITY IMAP4rev1 STARTTLS] hi\r\n"), recv(), send("A0001 OK go\r\n"),
                Json::array({ "starttls" }) },
            "Négociation STARTTLS impossible avec 127.0.0.2 : certificate verify failed (unable to get local issuer "
            "certificate)",
            "A0001 STARTTLS\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(serve(c.steps, { .host = "127.0.0.2" }));
        EXPECT_EQ(outcome(imap_connect(settings())), c.expected);
        EXPECT_EQ(received(), c.expected_lines);
    }
}

TEST_F(ScriptedImap, LineBreaksInCredentialsAreRefusedBeforeLogin)
{
    // The script never reads a LOGIN. The client has to reject the CR LF in the password before
    // sending anything, so only CAPABILITY is received.
    ASSERT_NO_FATAL_FAILURE(serve({ send("* OK hi\r\n"), recv(), send("* CAPABILITY IMAP4rev1\r\nA0001 OK\r\n") }));
    EXPECT_EQ(outcome(imap_connect(settings("pw\r\nA0003 DELETE INBOX"))),
        "Authentification impossible sur 127.0.0.1 : caractère de contrôle interdit dans l’identifiant ou le mot de "
        "passe");
    EXPECT_EQ(received(), "A0001 CAPABILITY\n");
}

TEST_F(ScriptedImap, Xoauth2RefusalAnswersTheContinuation)
{
    ASSERT_NO_FATAL_FAILURE(serve({ send("* OK hi\r\n"), recv(), send("* CAPABILITY IMAP4rev1\r\nA0001 OK\r\n"), recv(),
        send("+ eyJzdGF0dXMiOiI0MDEifQ==\r\n"), recv(), send("A0002 NO [AUTHENTICATIONFAILED] Invalid token\r\n") }));
    // The auth type is exactly "oauth2". The surrounding spaces, the no-break space and the
    // newline are trimmed, leaving "tok.en" as the decoded payload shows.
    EXPECT_EQ(outcome(imap_connect(settings(" \u00A0tok.en\n ", "oauth2"))),
        "Token Web OAuth2 refusé ou expiré par 127.0.0.1 (A0002 NO [AUTHENTICATIONFAILED] Invalid token). Générez "
        "un nouveau token puis réessayez.");
    auto const lines = received();
    // Takes the base64 argument that follows the AUTHENTICATE command on its own line and decodes
    // it.
    std::string const command = "A0002 AUTHENTICATE XOAUTH2 ";
    auto const start = lines.find(command);
    ASSERT_NE(start, std::string::npos) << lines;
    auto const end = lines.find('\n', start);
    auto const decoded = core::base64_decode(lines.substr(start + command.size(), end - start - command.size()));
    ASSERT_TRUE(decoded);
    // The payload is the SASL XOAUTH2 form: user=, then auth=Bearer and the token, with fields
    // separated by \x01 and a final pair of \x01 bytes.
    EXPECT_EQ(*decoded, "user=user@example.test\x01" "auth=Bearer tok.en\x01\x01");
    // The empty line that answered the continuation request follows the command.
    EXPECT_EQ(lines.substr(end + 1), "\n");
}

// "OAuth2" differs from "oauth2" in case, so the token is sent as a LOGIN password instead of
// going through XOAUTH2.
TEST_F(ScriptedImap, AuthTypeOtherThanExactOauth2LogsIn)
{
    ASSERT_NO_FATAL_FAILURE(serve(plain_login()));
    auto session = imap_connect(settings("token", "OAuth2"));
    EXPECT_TRUE(session);
    session = Error {};
    EXPECT_EQ(received(), "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"token\"\n");
}

TEST_F(ScriptedImap, ListFoldersWithLiteralNames)
{
    // The first LIST name arrives as an 11-byte literal holding a quoted word, the second is a
    // modified UTF-7 name, and the untagged EXISTS line has to be ignored.
    ASSERT_NO_FATAL_FAILURE(serve(plain_login() + std::vector<Json> { recv(),
        send("* LIST (\\HasNoChildren) \"/\" {11}\r\nProjets \"x\"\r\n* LIST (\\Sent) \"/\" Envoy&AOk-s\r\n"
             "* LIST () \"/\" INBOX\r\n* 2 EXISTS\r\nA0003 OK List completed\r\n"),
        recv(), send("* BYE\r\nA0004 OK\r\n") }));
    auto const id = save_account();
    auto const folders = mail_list_folders(id);
    ASSERT_TRUE(folders) << folders.error().text;
    core::OrderedJson const reply = folders.value();
    // INBOX and the \Sent folder get display names, while path keeps the server's encoded form.
    // INBOX gets \Inbox although its flag list is empty, and the result order differs from the
    // order the server sent.
    EXPECT_EQ(reply.dump(), R"([{"path":"INBOX","name":"Boîte de réception","specialUse":"\\Inbox"},)"
                            R"({"path":"Envoy&AOk-s","name":"Messages envoyés","specialUse":"\\Sent"},)"
                            R"({"path":"Projets \"x\"","name":"Projets \"x\"","specialUse":""}])");
    // The session ends with LOGOUT after LIST, which the script answers with BYE and OK.
    EXPECT_EQ(received(),
        "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"secret\"\nA0003 LIST \"\" \"*\"\nA0004 LOGOUT\n");
}

TEST_F(ScriptedImap, OperationsWithoutUidplusUsePlainExpunge)
{
    // A refused EXPUNGE still ends in success: the message is marked.
    ASSERT_NO_FATAL_FAILURE(serve(plain_login() + std::vector<Json> { recv(), send("A0003 OK [READ-WRITE] selected\r\n"),
        recv(), send("A0004 OK stored\r\n"), recv(), send("A0005 NO expunge refused\r\n"), recv(),
        send("A0006 OK\r\n") }));
    auto const id = save_account();
    // The folder name contains quotes and "à", and SELECT sends it quoted with the quotes escaped
    // and the accent left as it is.
    auto const deleted = mail_delete(id, "Dossier \"à\"", 42);
    EXPECT_TRUE(deleted) << deleted.error().text;
    EXPECT_EQ(received(),
        "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"secret\"\nA0003 SELECT \"Dossier \\\"à\\\"\"\n"
        "A0004 UID STORE 42 +FLAGS (\\Deleted)\nA0005 EXPUNGE\nA0006 LOGOUT\n");
}

TEST_F(ScriptedImap, RefusedSelectStopsTheOperation)
{
    // The script ends after the NO, and the client sends neither STORE nor LOGOUT.
    ASSERT_NO_FATAL_FAILURE(serve(plain_login() + std::vector<Json> { recv(),
        send("A0003 NO [NONEXISTENT] Mailbox doesn't exist: Nope\r\n") }));
    auto const id = save_account();
    auto const flagged = imap_set_flagged(id, "Nope", 7, false);
    ASSERT_FALSE(flagged);
    // The error text is exactly the tagged NO line from the server.
    EXPECT_EQ(flagged.error().text, "A0003 NO [NONEXISTENT] Mailbox doesn't exist: Nope");
    EXPECT_EQ(received(), "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"secret\"\nA0003 SELECT \"Nope\"\n");
}

TEST_F(ScriptedImap, StatusCountsFromOddReplies)
{
    // The count keyword in lower case and UNSEEN arriving on a separate untagged OK line are both
    // read into the counts.
    ASSERT_NO_FATAL_FAILURE(serve(plain_login() + std::vector<Json> { recv(),
        send("* STATUS \"a b\" (messages 3 UIDNEXT 9)\r\n* OK [x] UNSEEN 2\r\nA0003 OK\r\n"), recv(),
        send("A0004 OK\r\n") }));
    auto const id = save_account();
    auto const status = imap_folder_status(id, "a b");
    ASSERT_TRUE(status) << status.error().text;
    core::OrderedJson const reply = status.value();
    EXPECT_EQ(reply.dump(), R"({"messages":3,"unseen":2,"uidnext":9})");
    // Only the STATUS command itself matters here, so the test looks for it inside the log instead
    // of comparing the whole log.
    EXPECT_NE(received().find("A0003 STATUS \"a b\" (MESSAGES UNSEEN UIDNEXT)\n"), std::string::npos);
}

TEST_F(ScriptedImap, CreateFolderEncodesTheTypedName)
{
    ASSERT_NO_FATAL_FAILURE(serve(plain_login() + std::vector<Json> { recv(), send("A0003 OK created\r\n"), recv(),
        send("A0004 OK\r\n") }));
    auto const id = save_account();
    // The outer whitespace, including the no-break space and the tab, is trimmed. The accented
    // letters go out in IMAP's modified UTF-7, and the quotes are escaped inside the quoted name.
    auto const created = imap_create_folder(id, " \u00A0Été \"x\"\t");
    EXPECT_TRUE(created) << created.error().text;
    EXPECT_NE(received().find("A0003 CREATE \"&AMk-t&AOk- \\\"x\\\"\"\n"), std::string::npos);
}

TEST_F(ScriptedImap, EarlyRepliesNeedNoServer)
{
    // No server runs: each of these answers before an account is looked up.
    EXPECT_TRUE(imap_move_message("no-such-account", "INBOX", "INBOX", 1));
    struct Case {
        char const* name;
        Result<void> outcome;
        char const* expected;
    };
    // Each outcome is computed while the array is built. A whitespace-only name is empty, and a CR
    // LF or NUL makes a name invalid; both checks come before the account lookup, which fails
    // last.
    Case const cases[] = {
        { "blank new folder", imap_create_folder("no-such-account", " \u3000\t"), "Nom de dossier vide." },
        { "folder with a line break", imap_set_seen("no-such-account", "INBOX\r\nA1 LOGOUT", 1, true),
            "Nom de dossier invalide." },
        { "target with a NUL", imap_move_message("no-such-account", "INBOX", std::string("T\0x", 3), 1),
            "Nom de dossier invalide." },
        { "unknown account", mail_delete("no-such-account", "INBOX", 1), "Compte introuvable." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each entry must be an error carrying exactly the expected text.
        ASSERT_FALSE(c.outcome);
        EXPECT_EQ(c.outcome.error().text, c.expected);
    }
}

} // namespace
} // namespace vone::mail
