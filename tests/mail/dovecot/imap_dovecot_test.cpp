// The IMAP client against a real Dovecot on loopback (the ctest fixture "dovecot"): every way in,
// the logins, the folder listing and the mailbox operations, with doveadm, Dovecot's log and its
// raw session logs as oracles. Each test works in folders of its own, so the tests may run at once.
#include "dovecot_bench.h"

#include "mail/imap_operations.h"
#include "mail/imap_session.h"
#include "mail/mail_accounts.h"
#include "mail/mail_folders.h"

#include "../../core/command_runner.h"
#include "../../core/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vone::mail {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::DovecotBench;
using namespace std::chrono_literals;

std::string const BOB = "bob@example.test";
std::string const ALICE = "alice@example.test";
std::string const CAROL = "carol@example.test"; // only the folder listing uses her mailbox and raw logs
// Used with auth type oauth2, so its users entry serves as the bearer token.
std::string const OAUTH = "oauth@example.test";

// The subject is also the Message-ID's local part, so messages with different subjects get
// different ids.
std::string message(std::string const& subject)
{
    return "From: Ann <ann@example.test>\r\nTo: bob@example.test\r\nSubject: " + subject
        + "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" + subject
        + "@example.test>\r\n\r\nHello.\r\n";
}

// A raw session log without the time stamp that starts each of its lines.
std::string without_timestamps(std::string const& raw)
{
    std::string out;
    std::size_t at = 0;
    while (at < raw.size()) {
        auto end = raw.find('\n', at);
        // Each line keeps its '\n'; a last line without one runs to the end of the text.
        end = end == std::string::npos ? raw.size() : end + 1;
        auto const line = raw.substr(at, end - at);
        auto const space = line.find(' ');
        // A line counts as stamped when its first character that is neither a digit nor a dot is
        // its first space. "12.5 A0002 LIST" loses "12.5 ", while "A0002 LIST" is kept whole,
        // since 'A' comes before its space. A line starting with a space also loses that space.
        bool const stamped = space != std::string::npos
            && line.find_first_not_of("0123456789.") == space;
        out += stamped ? line.substr(space + 1) : line;
        at = end;
    }
    return out;
}

class DovecotImap : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // A port of 0 means bench.json could not be read.
        ASSERT_NE(bench().imap_port, 0) << "the Dovecot bench did not start";
        // Empty folder used for SSL_CERT_DIR, and as the home of a certificate file that does not
        // exist, when nothing is to be trusted.
        fs::create_directories(root() / "no-certs");
        // Each test starts out trusting the bench's authority; the cases that need no trust switch
        // it off.
        trust_test_authority(true);
    }

    // Both variables are cleared so later tests in the process do not inherit them.
    void TearDown() override
    {
        ::unsetenv("SSL_CERT_FILE");
        ::unsetenv("SSL_CERT_DIR");
        TempHome::TearDown();
    }

    static DovecotBench const& bench() { return DovecotBench::get(); }

    // Only the bench's authority, or nothing at all, is trusted.
    void trust_test_authority(bool trusted)
    {
        ::setenv("SSL_CERT_FILE", trusted ? bench().ca.c_str() : (root() / "no-certs" / "none.pem").c_str(), 1);
        ::setenv("SSL_CERT_DIR", (root() / "no-certs").c_str(), 1);
    }

    // The port follows the way in: imaps_port for implicit TLS, imap_port where STARTTLS is
    // expected. The password is the bench's entry for that user.
    static ImapConnectSettings settings(std::string host, bool secure, std::string const& user,
        std::string auth_type = "password")
    {
        auto const port = secure ? bench().imaps_port : bench().imap_port;
        return { std::move(host), port, secure, user, bench().users.at(user), std::move(auth_type) };
    }

    // Returns the saved account's id, or "" after a failed expectation, so later runner calls fail
    // visibly rather than crash.
    std::string save_account(std::string const& user, std::string const& host = "127.0.0.1", bool secure = true,
        std::string const& auth_type = "password")
    {
        MailAccountInput input;
        input.email = user;
        input.auth_type = auth_type;
        input.imap_host = host;
        input.imap_port = secure ? bench().imaps_port : bench().imap_port;
        input.imap_secure = secure;
        input.smtp_host = host;
        input.smtp_port = 25;
        input.password = bench().users.at(user);
        auto const saved = mail_save_account(input, std::chrono::system_clock::now());
        EXPECT_TRUE(saved);
        return saved ? saved->id : "";
    }

    // A new folder of bob's holding one message per subject.
    static void make_folder(std::string const& folder, std::vector<std::string> const& subjects = {})
    {
        // Messages are delivered one by one in the order of subjects, so the first subject gets
        // the lowest uid.
        bench().doveadm_run({ "mailbox", "create", "-u", BOB, folder });
        for (auto const& subject : subjects)
            bench().save(BOB, folder, message(subject));
    }

    // "uid flags" lines of a folder of bob's, as doveadm gives them, without \Recent (which depends
    // on who selected the folder first).
    static std::string uids_and_flags(std::string const& folder)
    {
        auto out = bench().doveadm_run({ "-f", "flow", "fetch", "-u", BOB, "uid flags", "mailbox", folder });
        // Three forms so the separating space goes too: "flags=\Flagged \Recent" loses " \Recent",
        // "flags=\Recent \Seen" loses "\Recent ", and a lone "flags=\Recent" loses "\Recent",
        // leaving "flags=".
        for (std::string const recent : { " \\Recent", "\\Recent " , "\\Recent" }) {
            for (auto at = out.find(recent); at != std::string::npos; at = out.find(recent))
                out.erase(at, recent.size());
        }
        return out;
    }
};

// Folds failure text and TLS state into one string, so a table can expect either.
std::string outcome(Result<ImapSession> const& session)
{
    if (!session)
        return session.error().text;
    return session->is_tls() ? "connected over TLS" : "connected in clear";
}

TEST_F(DovecotImap, EveryWayInIsEncryptedAndChecked)
{
    struct Case {
        char const* name;
        char const* host;
        bool secure;
        bool trusted;
        std::string expected;
    };
    std::string const unknown_issuer = "certificate verify failed (unable to get local issuer certificate)";
    Case const cases[] = {
        { "implicit TLS, loopback address, nothing trusted", "127.0.0.1", true, false, "connected over TLS" },
        { "STARTTLS, localhost in capitals, nothing trusted", "LocalHost", false, false, "connected over TLS" },
        { "implicit TLS, other address, authority trusted", "127.0.0.2", true, true, "connected over TLS" },
        { "STARTTLS, other address, authority trusted", "127.0.0.2", false, true, "connected over TLS" },
        { "implicit TLS, other address, nothing trusted", "127.0.0.2", true, false,
            "Connexion sécurisée impossible avec 127.0.0.2 : " + unknown_issuer },
        { "STARTTLS, other address, nothing trusted", "127.0.0.2", false, false,
            "Négociation STARTTLS impossible avec 127.0.0.2 : " + unknown_issuer },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Trust is switched per case through SSL_CERT_FILE and SSL_CERT_DIR before connecting.
        trust_test_authority(c.trusted);
        auto session = imap_connect(settings(c.host, c.secure, BOB));
        EXPECT_EQ(outcome(session), c.expected);
        if (session) {
            // Every session that connects must advertise UIDPLUS before it is logged out.
            EXPECT_TRUE(session->advertises("UIDPLUS"));
            imap_logout(std::move(session).value());
        }
    }
}

TEST_F(DovecotImap, LoginsAndRefusals)
{
    // A password holding a double quote, a backslash and a blank goes through LOGIN's quoting.
    auto session = imap_connect(settings("127.0.0.1", true, ALICE));
    ASSERT_TRUE(session) << session.error().text;
    imap_logout(std::move(session).value());

    auto wrong = settings("127.0.0.1", true, BOB);
    wrong.password = "not-the-password";
    EXPECT_EQ(outcome(imap_connect(wrong)),
        "Identifiant ou mot de passe refusé par le serveur (127.0.0.1). Vérifiez vos identifiants dans « Modifier le "
        "compte ».");

    // The bearer token of XOAUTH2, and a refused one, which ends with the server's tagged line
    // rather than a time-out.
    session = imap_connect(settings("127.0.0.1", true, OAUTH, "oauth2"));
    ASSERT_TRUE(session) << session.error().text;
    imap_logout(std::move(session).value());
    auto expired = settings("127.0.0.1", true, OAUTH, "oauth2");
    expired.password = "expired-token";
    auto const refused = outcome(imap_connect(expired));
    // Only the beginning and end are compared; the server's own text in between is left out. A0001
    // shows the refusal answers the first command sent over implicit TLS.
    EXPECT_TRUE(refused.starts_with("Token Web OAuth2 refusé ou expiré par 127.0.0.1 (A0001 NO ")) << refused;
    EXPECT_TRUE(refused.ends_with("). Générez un nouveau token puis réessayez.")) << refused;

    // Dovecot's own account of the sessions: the mechanism, TLS, and an orderly LOGOUT.
    auto const log = bench().log_text();
    // Returns the first log line that contains part, up to its newline, or an empty string when
    // there is none.
    auto line_with = [&](std::string const& part) {
        auto const at = log.find(part);
        if (at == std::string::npos)
            return std::string();
        return log.substr(at, log.find('\n', at) - at);
    };
    // Alice logs in with PLAIN and the OAuth user with XOAUTH2. Each login line must mention TLS,
    // and the first line about that user's imap process must report the logout.
    for (auto const& [user, method] : { std::pair { ALICE, "PLAIN" }, std::pair { OAUTH, "XOAUTH2" } }) {
        auto const login = line_with("Login: user=<" + user + ">, method=" + method);
        EXPECT_NE(login.find(", TLS"), std::string::npos) << login;
        EXPECT_NE(line_with("imap(" + user + ")").find("Logged out"), std::string::npos) << user;
    }
}

TEST_F(DovecotImap, FolderListThroughTheRunnerWithTags)
{
    // Carol's folders are only the bench's own, so the whole reply can be compared.
    std::string const expected
        = R"({"ok":true,"value":[{"path":"INBOX","name":"Boîte de réception","specialUse":"\\Inbox"},)"
          R"({"path":"Drafts","name":"Brouillons","specialUse":"\\Drafts"},)"
          R"({"path":"Sent","name":"Messages envoyés","specialUse":"\\Sent"},)"
          R"({"path":"Junk","name":"Indésirables","specialUse":"\\Junk"},)"
          R"({"path":"Archive","name":"Archives","specialUse":"\\Archive"},)"
          R"({"path":"Trash","name":"Corbeille","specialUse":"\\Trash"}]})";
    struct Case {
        char const* name;
        char const* host;
        bool secure;
        std::string after_login; // what the raw log of the session shows
    };
    // Over implicit TLS LOGIN takes A0001. With STARTTLS, A0001 goes to STARTTLS, so every later
    // tag is one higher.
    Case const cases[] = {
        { "implicit TLS: LOGIN is A0001", "127.0.0.1", true, "A0002 LIST \"\" \"*\"\r\nA0003 LOGOUT\r\n" },
        { "STARTTLS announced in the greeting: LOGIN is A0002", "localhost", false,
            "A0003 LIST \"\" \"*\"\r\nA0004 LOGOUT\r\n" },
    };
    auto const raw = bench().rawlog / CAROL;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw log files present before the run, so the single new ".in" file found afterwards
        // is this session's input.
        std::set<fs::path> before;
        for (auto const& entry : fs::directory_iterator(raw))
            before.insert(entry.path());
        auto const id = save_account(CAROL, c.host, c.secure);
        // The listing goes through the runner as the page would send it, and its one reply line is
        // compared whole.
        auto const listed = test::run_runner({ "mail_list_folders", Json({ { "accountId", id } }).dump() });
        EXPECT_EQ(listed.line, expected);
        std::vector<fs::path> inputs;
        for (auto const& entry : fs::directory_iterator(raw))
            if (!before.contains(entry.path()) && entry.path().extension() == ".in")
                inputs.push_back(entry.path());
        // Exactly one new input log means the listing opened one session.
        ASSERT_EQ(inputs.size(), 1u);
        // The logged input covers only what follows login, and it must be LIST then LOGOUT,
        // nothing more.
        EXPECT_EQ(without_timestamps(read_file(inputs.front())), c.after_login);
    }
}

TEST_F(DovecotImap, FlagsAndSeen)
{
    make_folder("Flags", { "one" });
    auto const id = save_account(BOB);
    // The library calls set both flags; the runner commands below clear them again.
    ASSERT_TRUE(imap_set_flagged(id, "Flags", 1, true));
    ASSERT_TRUE(imap_set_seen(id, "Flags", 1, true));
    EXPECT_EQ(uids_and_flags("Flags"), "uid=1 flags=\\Flagged \\Seen\n");
    auto const cleared = test::run_runner(
        { "mail_toggle_flag", R"({"accountId":")" + id + R"(","folder":"Flags","uid":1,"flagged":false})" });
    EXPECT_EQ(cleared.line, R"({"ok":true,"value":true})");
    auto const unseen = test::run_runner(
        { "mail_set_seen", R"({"accountId":")" + id + R"(","folder":"Flags","uid":1,"seen":false})" });
    EXPECT_EQ(unseen.line, R"({"ok":true,"value":true})");
    EXPECT_EQ(uids_and_flags("Flags"), "uid=1 flags=\n");

    auto const missing = test::run_runner(
        { "mail_toggle_flag", R"({"accountId":")" + id + R"(","folder":"Nope","uid":1,"flagged":true})" });
    auto const reply = Json::parse(missing.line);
    EXPECT_EQ(reply["ok"], false);
    // The error carries the server's tagged reply. A0002 is the first command after LOGIN, which
    // took A0001 over implicit TLS.
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("A0002 NO Mailbox doesn't exist: Nope"))
        << missing.line;
}

TEST_F(DovecotImap, DeleteLeavesWhatAnotherClientMarked)
{
    // Two messages: uid 1 is deleted through the app, and uid 2 stands for another client's work.
    make_folder("Delete", { "mine", "theirs" });
    // Another client marked message 2 deleted without expunging it yet.
    bench().doveadm_run({ "flags", "add", "-u", BOB, "\\Deleted", "mailbox", "Delete", "uid", "2" });
    auto const id = save_account(BOB);
    auto const deleted = test::run_runner({ "mail_delete", R"({"accountId":")" + id + R"(","folder":"Delete","uid":1})" });
    EXPECT_EQ(deleted.line, R"({"ok":true,"value":true})");
    // Only uid 1 is gone; uid 2 keeps its \Deleted flag and stays, so the delete removes only the
    // message it was asked for.
    EXPECT_EQ(uids_and_flags("Delete"), "uid=2 flags=\\Deleted\n");

    auto const bad_uid = test::run_runner({ "mail_delete", R"({"accountId":")" + id + R"(","folder":"Delete","uid":-1})" });
    // A negative uid is refused while the arguments are decoded; the message names the argument,
    // the command and the expected u32.
    EXPECT_EQ(Json::parse(bad_uid.line)["error"],
        "invalid args `uid` for command `mail_delete`: invalid value: integer `-1`, expected u32");
}

TEST_F(DovecotImap, MoveCountsAndNewFolders)
{
    make_folder("Move-from", { "a", "b" });
    make_folder("Move-to");
    auto const id = save_account(BOB, "127.0.0.2", false);
    auto const moved = test::run_runner({ "mail_move_message",
        R"({"accountId":")" + id + R"(","fromFolder":"Move-from","toFolder":"Move-to","uid":2})" });
    EXPECT_EQ(moved.line, R"({"ok":true,"value":true})");
    EXPECT_EQ(uids_and_flags("Move-from"), "uid=1 flags=\n");
    // The moved message is the first in Move-to, so it gets uid 1 there.
    EXPECT_EQ(uids_and_flags("Move-to"), "uid=1 flags=\n");

    bench().doveadm_run({ "flags", "add", "-u", BOB, "\\Seen", "mailbox", "Move-from", "uid", "1" });
    bench().save(BOB, "Move-from", message("c"));
    auto const counted = test::run_runner(
        { "mail_check_status", R"({"accountId":")" + id + R"(","folder":"Move-from"})" });
    // Move-from now holds uid 1 (seen) and the new "c". "c" gets uid 3, since 2 was already used,
    // hence 2 messages, 1 unseen and uidnext 4.
    EXPECT_EQ(counted.line, R"({"ok":true,"value":{"messages":2,"unseen":1,"uidnext":4}})");

    auto const created = test::run_runner(
        { "mail_create_folder", R"({"accountId":")" + id + R"(","folderName":"  Été 2024/Réunions \"A\" "})" });
    EXPECT_EQ(created.line, R"({"ok":true,"value":true})");
    auto const names = bench().doveadm_run({ "mailbox", "list", "-u", BOB });
    EXPECT_NE(names.find("Été 2024/Réunions \"A\"\n"), std::string::npos) << names;
    auto const folders = mail_list_folders(id);
    ASSERT_TRUE(folders) << folders.error().text;
    auto const found = std::find_if(folders->begin(), folders->end(),
        [](MailFolderDto const& f) { return f.path == "&AMk-t&AOk- 2024/R&AOk-unions \"A\""; });
    ASSERT_NE(found, folders->end());
    EXPECT_EQ(found->name, "Réunions \"A\"");
    EXPECT_EQ(found->special_use, "");
}

} // namespace
} // namespace vone::mail
