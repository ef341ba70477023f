// The message list and whole messages against a scripted IMAP server on loopback
// (imap_script_server.py), for replies a real server does not send.
#include "mail/mail_accounts.h"
#include "mail/message_body.h"
#include "mail/message_cache.h"
#include "mail/message_list.h"

#include "../core/test_env.h"
#include "../peers/peer_process.h"
#include "core/json_decode.h"

#include <gtest/gtest.h>

namespace vone::mail {
namespace {

using core::Json;
using namespace std::chrono_literals;

// The path to the Python script that plays a JSON list of send and recv steps on loopback; what
// the client sends is read back from the script path plus .received.
std::string const SCRIPT_SERVER = VONE_TEST_SOURCE_DIR "/imap_script_server.py";
core::SystemTime const NOW = core::SystemTime(1700000000s);

// send writes its text to the client, and recv waits for the client's next command.
Json send(std::string text) { return Json::array({ "send", std::move(text) }); }
Json recv() { return Json::array({ "recv" }); }

// Greeting, CAPABILITY (A0001), LOGIN (A0002) and SELECT (A0003) accepted; then the given steps.
std::vector<Json> selected(std::string const& select_reply, std::vector<Json> const& rest)
{
    // Steps alternate so that each client command has a recv before the server's reply.
    // select_reply is sent after the SELECT arrives, and its A0003 tagged line ends the selection.
    std::vector<Json> steps = { send("* OK ready\r\n"), recv(), send("* CAPABILITY IMAP4rev1\r\nA0001 OK\r\n"), recv(),
        send("A0002 OK Logged in\r\n"), recv(), send(select_reply) };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

// Each .received log opens with these two commands; LOGIN sends both the address and the password
// quoted.
std::string const LOGIN_LINES = "A0001 CAPABILITY\nA0002 LOGIN \"user@example.test\" \"secret\"\n";

class ScriptedMessages : public test::TempHome {
protected:
    // Starts the server with these steps and stores an account that points at it.
    void serve(std::vector<Json> const& steps)
    {
        // The script is written under the test root, and the server logs what it receives beside
        // it under the same name plus .received.
        m_script = root() / "script.json";
        std::ofstream(m_script) << Json(steps).dump();
        m_server = std::make_unique<test::PeerProcess>();
        // An empty string from start means the process was launched.
        ASSERT_EQ(m_server->start({ "/usr/bin/python3", SCRIPT_SERVER, "--script", m_script.string() }), "");
        auto const line = m_server->read_line();
        // The server's first output line is PORT followed by the port it bound. substr(5) skips
        // "PORT " and the number becomes the account's IMAP port.
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        MailAccountInput input;
        input.email = "user@example.test";
        input.imap_host = "127.0.0.1";
        input.imap_port = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
        input.smtp_host = "127.0.0.1";
        input.smtp_port = 25;
        input.password = "secret";
        auto const saved = mail_save_account(input, std::chrono::system_clock::now());
        ASSERT_TRUE(saved);
        // The saved id is what every fetch call in the tests takes.
        m_account = saved->id;
    }

    // Every line the client sent, once the server has ended.
    std::string received()
    {
        // Waiting until the server exits successfully means the received log is complete before it
        // is read.
        EXPECT_TRUE(m_server->wait_success());
        return read_file(m_script.string() + ".received");
    }

    std::filesystem::path m_script;
    std::unique_ptr<test::PeerProcess> m_server;
    std::string m_account;
};

TEST_F(ScriptedMessages, RefusedFetchFallsBackToHeadersAlone)
{
    std::string const mixed = "From: a@example.test\r\nSubject: Pieces\r\n"
                              "Content-Type: multipart/mixed; boundary=x\r\n\r\n";
    std::string const plain = "From: b@example.test\r\nSubject: Texte\r\n\r\n";
    // The EXISTS lines that do not read leave the count of the one that does.
    ASSERT_NO_FATAL_FAILURE(serve(selected("* 3 EXISTS\r\n* EXISTS 80\r\n* x80 EXISTS\r\nA0003 OK selected\r\n",
        { recv(), send("A0004 BAD BODYSTRUCTURE not supported\r\n"), recv(),
            send("* 2 FETCH (UID 11 FLAGS (\\Seen) BODY[HEADER] {" + std::to_string(plain.size()) + "}\r\n" + plain
                + ")\r\n* 3 FETCH (UID 12 FLAGS () BODY[HEADER] {" + std::to_string(mixed.size()) + "}\r\n" + mixed
                + ")\r\nA0005 OK done\r\n"),
            recv(), send("* BYE\r\nA0006 OK\r\n") })));
    auto const listed = mail_fetch_list(m_account, "INBOX", 2, NOW);
    ASSERT_TRUE(listed) << listed.error().text;
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].uid, 12u);
    EXPECT_EQ((*listed)[0].subject, "Pieces");
    EXPECT_TRUE((*listed)[0].has_attachments);
    EXPECT_FALSE((*listed)[0].seen);
    EXPECT_EQ((*listed)[1].uid, 11u);
    EXPECT_FALSE((*listed)[1].has_attachments);
    EXPECT_TRUE((*listed)[1].seen);
    for (auto const& record : *listed)
        EXPECT_EQ(record.snippet, "");
    // The A0005 line shows the fallback drops BODYSTRUCTURE and the text peek but keeps the same
    // range.
    EXPECT_EQ(received(), LOGIN_LINES + "A0003 SELECT \"INBOX\"\n"
        "A0004 FETCH 2:3 (UID FLAGS BODYSTRUCTURE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.3072>)\n"
        "A0005 FETCH 2:3 (UID FLAGS BODY.PEEK[HEADER])\nA0006 LOGOUT\n");
}

TEST_F(ScriptedMessages, SecondRefusalEndsWithoutLogoutAndWithoutCache)
{
    ASSERT_NO_FATAL_FAILURE(serve(selected("* 1 EXISTS\r\nA0003 OK\r\n",
        { recv(), send("A0004 NO first\r\n"), recv(), send("A0005 NO [SERVERBUG] second\r\n") })));
    // 1 EXISTS gives the range 1:1. After a second NO the error is that tagged line itself, and
    // the log shows no LOGOUT.
    auto const listed = mail_fetch_list(m_account, "INBOX", 10, NOW);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().text, "A0005 NO [SERVERBUG] second");
    EXPECT_EQ(received(), LOGIN_LINES + "A0003 SELECT \"INBOX\"\n"
        "A0004 FETCH 1:1 (UID FLAGS BODYSTRUCTURE BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.3072>)\n"
        "A0005 FETCH 1:1 (UID FLAGS BODY.PEEK[HEADER])\n");
}

TEST_F(ScriptedMessages, WholeMessageLiteralKeepsItsLineEnds)
{
    std::string const message = "From: a@example.test\r\nSubject: Ligne\r\n\r\nun\r\ndeux\r\n";
    ASSERT_NO_FATAL_FAILURE(serve(selected("A0003 OK\r\n",
        { recv(), send("* 1 FETCH (UID 5 FLAGS (\\Flagged) BODY[] {" + std::to_string(message.size()) + "}\r\n"
                      + message + ")\r\nA0004 OK\r\n"),
            recv(), send("A0005 NO read-only\r\n"), recv(), send("A0006 OK\r\n") })));
    // A folder name with quotes and a non-ASCII letter is sent in SELECT with its quotes
    // backslash-escaped, and the record keeps the name as given. The whole literal is parsed as
    // is, so the text keeps its CR LF line ends.
    auto const fetched = mail_fetch_body(m_account, "Dossier \"à\"", 5, NOW);
    ASSERT_TRUE(fetched) << fetched.error().text;
    EXPECT_EQ(fetched->text, "un\r\ndeux\r\n");
    EXPECT_EQ(fetched->subject, "Ligne");
    EXPECT_EQ(fetched->folder, "Dossier \"à\"");
    EXPECT_TRUE(fetched->seen);
    // After the fetch the client marks the message with UID STORE +FLAGS (\Seen). The refused
    // STORE is ignored, the record still reports seen, and LOGOUT follows.
    EXPECT_TRUE(fetched->flagged);
    // A refused STORE does not fail the call.
    EXPECT_EQ(received(), LOGIN_LINES + "A0003 SELECT \"Dossier \\\"à\\\"\"\nA0004 UID FETCH 5 (FLAGS BODY.PEEK[])\n"
        "A0005 UID STORE 5 +FLAGS (\\Seen)\nA0006 LOGOUT\n");
}

TEST_F(ScriptedMessages, CountAboveTheLiteralCapIsNoMessage)
{
    ASSERT_NO_FATAL_FAILURE(serve(selected("A0003 OK\r\n",
        { recv(), send("* 1 FETCH (UID 5 BODY[] {52428801}\r\nFrom: a@example.test\r\nA0004 OK\r\n") })));
    auto const fetched = mail_fetch_body(m_account, "INBOX", 5, NOW);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().text, "Ce message n’existe plus sur le serveur ou est vide.");
    EXPECT_EQ(received(), LOGIN_LINES + "A0003 SELECT \"INBOX\"\nA0004 UID FETCH 5 (FLAGS BODY.PEEK[])\n");
}

TEST_F(ScriptedMessages, RefusedWholeFetchNamesTheReason)
{
    // A NO to the whole-message fetch is returned as a fixed prefix followed by the server's full
    // tagged line.
    ASSERT_NO_FATAL_FAILURE(serve(selected("A0003 OK\r\n", { recv(), send("A0004 NO [LIMIT] too big\r\n") })));
    auto const fetched = mail_fetch_body(m_account, "INBOX", 5, NOW);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().text, "Impossible de télécharger le message : A0004 NO [LIMIT] too big");
    EXPECT_EQ(received(), LOGIN_LINES + "A0003 SELECT \"INBOX\"\nA0004 UID FETCH 5 (FLAGS BODY.PEEK[])\n");
}

TEST_F(ScriptedMessages, FolderWithALineBreakIsRefusedBeforeConnecting)
{
    MailAccountInput input;
    input.email = "user@example.test";
    input.imap_host = "127.0.0.1";
    input.imap_port = 9;
    input.smtp_host = "127.0.0.1";
    input.smtp_port = 25;
    auto const saved = mail_save_account(input, std::chrono::system_clock::now());
    ASSERT_TRUE(saved);
    // The error is the folder one, not a connection failure to the unused port 9, so a CR or LF in
    // the folder is caught before any connection. A lone LF is refused too.
    auto const listed = mail_fetch_list(saved->id, "INBOX\r\nA1 DELETE \"Sent\"", 10, NOW);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().text, "Nom de dossier invalide.");
    auto const fetched = mail_fetch_body(saved->id, "INBOX\nX", 1, NOW);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().text, "Nom de dossier invalide.");
    // An account id that was never saved fails with its own text.
    auto const missing = mail_fetch_list("acc_0", "INBOX", 10, NOW);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Compte introuvable.");
}

} // namespace
} // namespace vone::mail
