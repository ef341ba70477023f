// The message list, whole messages and the cache against a real Dovecot on loopback (the ctest
// fixture "dovecot"), with doveadm and the raw session logs as oracles. Each test works in folders
// of its own, so the tests may run at once.
#include "dovecot_bench.h"

#include "mail/mail_accounts.h"
#include "mail/message_body.h"
#include "mail/message_cache.h"
#include "mail/message_list.h"

#include "../../core/command_runner.h"
#include "../../core/test_env.h"
#include "core/base64.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vone::mail {
namespace {

namespace fs = std::filesystem;
using core::Json;
using test::DovecotBench;
using namespace std::chrono_literals;

std::string const BOB = "bob@example.test";
// Fixed time passed to every list and body call.
core::SystemTime const NOW = core::SystemTime(1700000000s);

std::string message(int number)
{
    // Several fields are shaped for the list test: the body's line break and indent collapse into
    // one space in the snippet ("Bonjour numéro 3."), the Date keeps its -03:30 offset in the
    // record, and the quoted display name of the second recipient is absent from "to".
    return "From: Ann Lee <ann@example.test>\r\nTo: bob@example.test, \"Zoé\" <zoe@example.test>\r\n"
           "Cc: cc@example.test\r\nSubject: Message " + std::to_string(number)
        + "\r\nDate: Mon, 14 Dec 2026 10:00:00 -0330\r\nMessage-ID: <m" + std::to_string(number)
        + "@example.test>\r\n\r\nBonjour\r\n  numéro " + std::to_string(number) + ".\r\n";
}

// The length is given explicitly so the bytes from the leading NUL onward are kept; 5000 more
// bytes make the attachment large.
std::string const ATTACHMENT_BYTES = std::string("\x00\x01\xFE\xFF binary\r\n", 12) + std::string(5000, 'z');

std::string message_with_attachment()
{
    return "From: ann@example.test\r\nTo: bob@example.test\r\nSubject: Pièce\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
           "Voir la pièce.\r\n--b\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + core::base64_encode(ATTACHMENT_BYTES) + "\r\n--b--\r\n";
}

// Delivers each file in turn with doveadm save: python3 -c SAVE_ALL BENCH USER FOLDER FILE…
char const* const SAVE_ALL = R"(
import json, subprocess, sys
bench, user, folder = sys.argv[1:4]
doveadm = json.load(open(bench + "/bench.json"))["doveadm"]
for name in sys.argv[4:]:
    with open(name, "rb") as message:
        subprocess.run(doveadm + ["save", "-u", user, "-m", folder], stdin=message, check=True, timeout=30)
)";

class DovecotMessages : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // A port of 0 means bench.json could not be read.
        ASSERT_NE(bench().imap_port, 0) << "the Dovecot bench did not start";
        ::setenv("SSL_CERT_FILE", bench().ca.c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("SSL_CERT_FILE");
        TempHome::TearDown();
    }

    static DovecotBench const& bench() { return DovecotBench::get(); }

    // Passing m_account_id makes each later call update the same account instead of adding one. A
    // port of 0 means the bench's implicit TLS port, so passing another port points the account
    // there.
    std::string save_account(std::string const& password, std::uint16_t port = 0)
    {
        MailAccountInput input;
        input.id = m_account_id;
        input.email = BOB;
        input.imap_host = "127.0.0.1";
        input.imap_port = port ? port : bench().imaps_port;
        input.imap_secure = true;
        input.smtp_host = "127.0.0.1";
        input.smtp_port = 25;
        input.password = password;
        auto const saved = mail_save_account(input, std::chrono::system_clock::now());
        EXPECT_TRUE(saved);
        // Kept for the next call; empty after a failed save.
        m_account_id = saved ? saved->id : "";
        return m_account_id;
    }

    std::string save_account() { return save_account(bench().users.at(BOB)); }

    // A new folder of bob's holding messages 1 to count, delivered by one process.
    void make_folder(std::string const& folder, int count)
    {
        // The folder is created even when it is to stay empty.
        bench().doveadm_run({ "mailbox", "create", "-u", BOB, folder });
        if (count == 0)
            return;
        // Messages are written as files under the test's home and handed to one Python process,
        // which delivers them in argument order, so message i is the i-th in the folder.
        std::vector<std::string> args = { "-c", SAVE_ALL, VONE_DOVECOT_BENCH, BOB, folder };
        for (int i = 1; i <= count; ++i) {
            auto const file = root() / ("message-" + std::to_string(i) + ".eml");
            write_file(file, message(i));
            args.push_back(file.string());
        }
        // One time limit covers the whole batch, which reaches 60 messages in one test.
        auto const run = core::run_captured("/usr/bin/python3", args, 120s);
        ASSERT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
    }

    static std::string flags(std::string const& folder)
    {
        return bench().doveadm_run({ "-f", "flow", "fetch", "-u", BOB, "uid flags", "mailbox", folder });
    }

    // What the client sent in the session that selected this folder (its raw log).
    static std::string session_input(std::string const& folder)
    {
        std::string found;
        // Only Bob's ".in" logs that select this folder are joined; each test uses its own folder,
        // so this picks out that test's sessions.
        for (auto const& entry : fs::directory_iterator(bench().rawlog / BOB)) {
            if (entry.path().extension() != ".in")
                continue;
            auto const text = read_file(entry.path());
            if (text.find("SELECT \"" + folder + "\"\r\n") != std::string::npos)
                found += text;
        }
        return found;
    }

    // A loopback port where nothing listens.
    static std::uint16_t closed_port()
    {
        // Binding to port 0 lets the system pick a free loopback port; once the socket is closed
        // nothing listens there, so a connection to it is refused.
        int const probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

    // Id of the account this test saved; empty until the first save_account.
    std::string m_account_id;
};

TEST_F(DovecotMessages, ListIsNewestFirstAndLeavesMessagesUnread)
{
    make_folder("MsgList", 3);
    auto const id = save_account();
    // A limit of 2 out of 3 messages gives the newest two, uid 3 then uid 2.
    auto const listed = mail_fetch_list(id, "MsgList", 2, NOW);
    ASSERT_TRUE(listed) << listed.error().text;
    core::OrderedJson const records = listed.value();
    EXPECT_EQ(records.dump(),
        R"([{"uid":3,"folder":"MsgList","seen":false,"flagged":false,"from":"Ann Lee <ann@example.test>",)"
        R"("to":"bob@example.test, zoe@example.test","cc":"cc@example.test","subject":"Message 3",)"
        R"("date":"2026-12-14T10:00:00-03:30","snippet":"Bonjour numéro 3.","html":"","text":"",)"
        R"("hasAttachments":false,"attachments":[]},)"
        R"({"uid":2,"folder":"MsgList","seen":false,"flagged":false,"from":"Ann Lee <ann@example.test>",)"
        R"("to":"bob@example.test, zoe@example.test","cc":"cc@example.test","subject":"Message 2",)"
        R"("date":"2026-12-14T10:00:00-03:30","snippet":"Bonjour numéro 2.","html":"","text":"",)"
        R"("hasAttachments":false,"attachments":[]}])");
    // The fetch covers uids 2:3 with BODY.PEEK and the text cut at 3072 bytes. PEEK leaves \Seen
    // unset, which the flags check below confirms.
    EXPECT_NE(session_input("MsgList").find(
                  "FETCH 2:3 (UID FLAGS BODYSTRUCTURE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.3072>)\r\n"),
        std::string::npos)
        << session_input("MsgList");
    EXPECT_EQ(flags("MsgList"), "uid=1 flags=\nuid=2 flags=\nuid=3 flags=\n");
    // The cache holds the same records, indented.
    auto const cached = read_message_cache(message_cache_path(id, "MsgList"));
    ASSERT_TRUE(cached) << cached.error().text;
    // The cache, read back and serialized the same way, must equal the returned records.
    EXPECT_EQ(core::OrderedJson(cached.value()).dump(), records.dump());
}

TEST_F(DovecotMessages, LimitsAreRaisedToOneAndCutToFifty)
{
    make_folder("MsgSixty", 60);
    auto const id = save_account();
    struct Case {
        std::uint64_t limit;
        std::uint32_t newest;
        std::uint32_t oldest;
        std::size_t count;
    };
    // A limit of 0 is raised to 1, leaving only uid 60. A limit of 500 is cut to 50, giving uids
    // 60 down to 11 (60 − 50 + 1).
    for (auto const c : { Case { 0, 60, 60, 1 }, Case { 500, 60, 11, 50 } }) {
        SCOPED_TRACE(c.limit);
        auto const listed = mail_fetch_list(id, "MsgSixty", c.limit, NOW);
        ASSERT_TRUE(listed) << listed.error().text;
        ASSERT_EQ(listed->size(), c.count);
        EXPECT_EQ(listed->front().uid, c.newest);
        EXPECT_EQ(listed->back().uid, c.oldest);
    }
}

TEST_F(DovecotMessages, EmptyFolderSendsNoFetchAndCachesAnEmptyList)
{
    make_folder("MsgEmpty", 0);
    auto const id = save_account();
    auto const listed = mail_fetch_list(id, "MsgEmpty", 10, NOW);
    ASSERT_TRUE(listed) << listed.error().text;
    EXPECT_TRUE(listed->empty());
    // A cache file is still written for an empty folder, holding "[]".
    EXPECT_EQ(read_file(message_cache_path(id, "MsgEmpty")), "[]");
    EXPECT_EQ(session_input("MsgEmpty").find("FETCH"), std::string::npos);
}

TEST_F(DovecotMessages, WholeMessageIsMarkedReadWithItsAttachment)
{
    bench().doveadm_run({ "mailbox", "create", "-u", BOB, "MsgBody" });
    bench().save(BOB, "MsgBody", message_with_attachment());
    auto const id = save_account();
    // Goes through the runner, which also marks the message read, unlike the list.
    auto const fetched = test::run_runner({ "mail_fetch_body",
        Json { { "accountId", id }, { "folder", "MsgBody" }, { "uid", 1 } }.dump() });
    auto const reply = Json::parse(fetched.line);
    ASSERT_EQ(reply["ok"], true) << fetched.line;
    auto const& record = reply["value"];
    EXPECT_EQ(record["subject"], "Pièce");
    EXPECT_EQ(record["text"], "Voir la pièce.");
    EXPECT_EQ(record["seen"], true);
    ASSERT_EQ(record["attachments"].size(), 1u);
    EXPECT_EQ(record["attachments"][0]["filename"], "data.bin");
    // The size is the decoded byte count, and the content re-encodes to the same base64 that was
    // sent.
    EXPECT_EQ(record["attachments"][0]["size"], ATTACHMENT_BYTES.size());
    EXPECT_EQ(record["attachments"][0]["contentBase64"], core::base64_encode(ATTACHMENT_BYTES));
    EXPECT_EQ(flags("MsgBody"), "uid=1 flags=\\Seen\n");

    // A UID that is not there: no message, and nothing is stored.
    auto const missing = mail_fetch_body(id, "MsgBody", 99, NOW);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Ce message n’existe plus sur le serveur ou est vide.");
    // No STORE is sent for a uid that does not exist.
    EXPECT_EQ(session_input("MsgBody").find("UID STORE 99"), std::string::npos);
}

TEST_F(DovecotMessages, CacheAnswersWhenTheServerIsAway)
{
    make_folder("MsgCache", 2);
    auto const id = save_account();
    auto const fresh = mail_fetch_list(id, "MsgCache", 10, NOW);
    ASSERT_TRUE(fresh) << fresh.error().text;
    auto const cache_path = message_cache_path(id, "MsgCache");
    auto const cache_text = read_file(cache_path);
    // The cache is written indented by two spaces, newest uid first.
    EXPECT_EQ(cache_text.substr(0, 26), "[\n  {\n    \"uid\": 2,\n    \"f");

    // Through the command, as the page calls it.
    auto const list_command = [&] {
        return test::run_runner({ "mail_fetch_messages",
            Json { { "accountId", id }, { "folder", "MsgCache" }, { "limit", 10 } }.dump() }).line;
    };
    // Same password, but a port where nothing listens: the command answers from the cache with the
    // same records as the fresh fetch.
    save_account(bench().users.at(BOB), closed_port());
    auto const reply = Json::parse(list_command());
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["value"], Json::parse(core::OrderedJson(*fresh).dump()));

    // A refused password wins over the cache.
    save_account("wrong password");
    // A refused password is returned as an error even though a usable cache exists.
    auto const refused = mail_fetch_list(id, "MsgCache", 10, NOW);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("refusé"), std::string::npos) << refused.error().text;

    // A damaged cache is no answer: the connection error comes back.
    save_account(bench().users.at(BOB), closed_port());
    // Two damaged caches: the first half of the file, which cuts the JSON short, and a record with
    // "uid" twice. Either one makes the connection error come back.
    for (auto const& damaged : { cache_text.substr(0, cache_text.size() / 2),
             "[" + std::string(R"({"uid":1,"uid":1,"folder":"f","seen":true,"flagged":false,"from":"a","to":"b",)")
                 + R"("subject":"s","date":"d"}])" }) {
        write_file(cache_path, damaged);
        auto const listed = mail_fetch_list(id, "MsgCache", 10, NOW);
        ASSERT_FALSE(listed);
        EXPECT_NE(listed.error().text.find("Connexion au serveur 127.0.0.1:"), std::string::npos)
            << listed.error().text;
    }
}

} // namespace
} // namespace vone::mail
