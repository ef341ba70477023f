// The IMAP reply reader over byte buffers: lines, literals, tagged status lines and their limits.
#include "mail/imap_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vone::mail {
namespace {

using namespace std::string_literals;

// A source that hands out bytes in pieces of at most chunk bytes, then reports the end.
ImapByteSource bytes_source(std::string bytes, std::size_t chunk = 7)
{
    // The string and its read position sit behind a shared_ptr, so every copy of the returned
    // callable advances one common cursor instead of each starting again at byte zero.
    auto shared = std::make_shared<std::pair<std::string, std::size_t>>(std::move(bytes), 0);
    return [shared, chunk](char* buffer, std::size_t size) -> Result<std::size_t> {
        auto& [data, position] = *shared;
        // The count is the smallest of the caller's room, the chunk and what is left, and it drops
        // to 0 once position reaches the end, which is how the end is reported. For example, 20
        // bytes with chunk 7 come out as 7, 7, 6, then 0.
        auto const count = std::min({ size, chunk, data.size() - position });
        std::copy_n(data.data() + position, count, buffer);
        position += count;
        return count;
    };
}

// One reply as comparable text: each item's text and its literals as KEY=bytes, then the status;
// or "error: " and the error.
std::string describe(Result<ImapReply> const& reply)
{
    // A failed reply collapses to its error text, so a case can expect a failure and a success in
    // the same single string.
    if (!reply)
        return "error: " + reply.error().text;
    std::string out;
    // Each item gets its own bracketed line, so an empty item still shows as "[]" and item
    // boundaries stay visible.
    for (auto const& item : reply->items) {
        out += "[" + item.text + "]";
        for (auto const& literal : item.literals)
            out += "{" + literal.key + "=" + literal.bytes + "}";
        out += "\n";
    }
    // The status line is appended last, with no newline after it, which is why expected strings
    // end on the status text.
    return out + "status: " + reply->status_line;
}

// Each case feeds raw wire bytes and compares the described reply. Literal keys are the whole word
// before the marker, upper-cased, and a marker the reader does not accept stays inside the line
// text.
TEST(ImapReplyReader, LinesLiteralsAndStatus)
{
    struct Case {
        char const* name;
        std::string wire;
        std::string expected;
    };
    // Cases cover literal keys and bytes, markers that are not literals, foreign tags, NO and BAD
    // failures, the end of the stream at several points, and line decoding. Literal bytes are kept
    // raw, so CR LF and a fake tagged line inside them do not end the reply.
    Case const cases[] = {
        { "FETCH with a literal holding CR LF and a closing line",
            "* 1 FETCH (UID 7 BODY[] {5}\r\nab\r\nc)\r\nA0001 OK done\r\n",
            "[* 1 FETCH (UID 7 BODY[] {5})]{BODY[]=ab\r\nc}\nstatus: A0001 OK done" },
        { "two literals on one item, keys upper-cased",
            "* 2 FETCH (UID 9 body[header] {3}\r\nH\r\n body[text]<0> {2}\r\nT!)\r\nA0001 OK\r\n",
            "[* 2 FETCH (UID 9 body[header] {3} body[text]<0> {2})]{BODY[HEADER]=H\r\n}{BODY[TEXT]<0>=T!}\nstatus: "
            "A0001 OK" },
        { "the key is the whole word, parenthesis included", "* 3 FETCH (BODY[] {1}\r\nx)\r\nA0001 OK\r\n",
            "[* 3 FETCH (BODY[] {1})]{(BODY[]=x}\nstatus: A0001 OK" },
        { "a zero count and the non-synchronising form",
            "* X {0}\r\n then {5+}\r\n12345\r\nA0001 OK\r\n",
            "[* X {0} then {5+}]{X=}{THEN=12345}\nstatus: A0001 OK" },
        { "a marker with nothing before it has an empty key", "{2}\r\nab\r\nA0001 OK\r\n",
            "[{2}]{=ab}\nstatus: A0001 OK" },
        { "a marker, a tag and braces inside literal bytes change nothing",
            "* L {17}\r\n{5}\r\nA0001 OK x\r\n\r\nA0001 OK real\r\n",
            "[* L {17}]{L={5}\r\nA0001 OK x\r\n}\nstatus: A0001 OK real" },
        { "empty braces, a letter and a count over the cap are lines",
            "* A {}\r\n* B {a}\r\n* C {52428801}\r\nA0001 OK\r\n",
            "[* A {}]\n[* B {a}]\n[* C {52428801}]\nstatus: A0001 OK" },
        { "a count at the cap is a literal", "* C {3}\r\nxyz\r\nA0001 OK\r\n", "[* C {3}]{C=xyz}\nstatus: A0001 OK" },
        { "blank lines and continuation requests are items", "\r\n+ go on\r\nA0001 OK\r\n",
            "[]\n[+ go on]\nstatus: A0001 OK" },
        { "a lower-case ok succeeds", "A0001 ok fine  \r\n", "status: A0001 ok fine" },
        { "another tag's line is an untagged item", "A0002 OK not ours\r\nA0001 OK\r\n",
            "[A0002 OK not ours]\nstatus: A0001 OK" },
        { "NO fails with the tagged line, trimmed", "* 1 EXISTS\r\nA0001 NO [TRYCREATE] No such mailbox  \r\n",
            "error: A0001 NO [TRYCREATE] No such mailbox" },
        { "BAD fails", "A0001 BAD Error in IMAP command\r\n", "error: A0001 BAD Error in IMAP command" },
        { "end of stream before the tagged line", "* OK partial\r\n", "error: Connexion interrompue par le serveur." },
        { "end of stream inside a literal", "* 1 FETCH (BODY[] {10}\r\nabc",
            "error: failed to fill whole buffer" },
        { "end of stream where the continuation line is due", "* 1 FETCH (BODY[] {3}\r\nabc",
            "error: Connexion interrompue pendant la lecture d’un message." },
        { "a last line without LF still counts", "A0001 OK bye", "status: A0001 OK bye" },
        { "invalid UTF-8 in a line becomes U+FFFD", "* X caf\xE9\r\nA0001 OK\r\n", "[* X caf\uFFFD]\nstatus: A0001 OK" },
    };
    // SCOPED_TRACE attaches the case name to any failure raised in this iteration.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh reader over the default 7-byte chunks, so lines and literals
        // arrive split across several reads and the reader has to join them.
        ImapReader reader(bytes_source(c.wire));
        // Only lines tagged "A0001" end the reply; a line with any other tag, such as A0002, comes
        // back as an ordinary item.
        EXPECT_EQ(describe(read_imap_reply(reader, "A0001")), c.expected);
    }
}

TEST(ImapReplyReader, LongLinesAndLargeLiterals)
{
    // A line that never ends stops at the limit instead of filling memory.
    ImapReader endless(bytes_source(std::string(IMAP_MAX_LINE + 2 * IMAP_BUFFER_SIZE, 'x'), IMAP_BUFFER_SIZE));
    // The source holds IMAP_MAX_LINE plus two buffers of 'x' with no line end, handed over one
    // buffer at a time. The reader must fail with the too-long error rather than keep collecting
    // bytes.
    EXPECT_EQ(describe(read_imap_reply(endless, "A0001")), "error: Réponse du serveur trop longue.");

    // A line just under the limit, then a literal larger than the buffer, arrive whole.
    std::string const line = "* " + std::string(IMAP_MAX_LINE - 100, 'y');
    // Three buffers plus 17 bytes makes the literal larger than the buffer and not a multiple of
    // it, so it ends partway through a read.
    std::string const body(3 * IMAP_BUFFER_SIZE + 17, 'z');
    ImapReader reader(bytes_source(line + "\r\n* 1 FETCH (BODY[] {" + std::to_string(body.size()) + "}\r\n" + body
            + ")\r\nA0001 OK\r\n",
        IMAP_BUFFER_SIZE));
    auto const reply = read_imap_reply(reader, "A0001");
    // Streaming the error text makes a failed read show its cause instead of a bare false.
    ASSERT_TRUE(reply) << reply.error().text;
    ASSERT_EQ(reply->items.size(), 2u);
    // An item's text is the line without its CR LF, so it compares equal to the string that was
    // sent.
    EXPECT_EQ(reply->items[0].text, line);
    ASSERT_EQ(reply->items[1].literals.size(), 1u);
    // The literal must arrive byte for byte, however the reads split it.
    EXPECT_EQ(reply->items[1].literals[0].bytes, body);
}

TEST(ImapReplyReader, AnswersContinuationsOnlyWhenAsked)
{
    // Counts how many times the reader invokes the continuation callback.
    int answers = 0;
    ImapReader reader(bytes_source("+ eyJzdGF0dXMiOiI0MDEifQ==\r\nA0001 NO [AUTHENTICATIONFAILED] failed\r\n"));
    // The third argument answers "+" continuation requests. Returning an empty Result lets the
    // reader go on to the tagged line.
    auto const reply = read_imap_reply(reader, "A0001", [&]() -> Result<void> {
        ++answers;
        return {};
    });
    EXPECT_EQ(describe(reply), "error: A0001 NO [AUTHENTICATIONFAILED] failed");
    // One continuation request gives exactly one answer, and the later NO still turns the whole
    // reply into an error.
    EXPECT_EQ(answers, 1);
}

TEST(ImapReplyReader, GreetingLinesAndTags)
{
    // The second piece, "rest", has no line end, so it is only complete once the stream ends.
    ImapReader reader(bytes_source("* OK ready\r\nrest"));
    auto first = reader.read_line();
    // read_line yields a Result holding an optional: the outer level reports an error, and the
    // inner one says whether a line came.
    ASSERT_TRUE(first && *first);
    // Unlike reply items, read_line keeps the CR LF on the line it returns.
    EXPECT_EQ(**first, "* OK ready\r\n");
    auto second = reader.read_line();
    ASSERT_TRUE(second && *second);
    EXPECT_EQ(**second, "rest");
    auto end = reader.read_line();
    ASSERT_TRUE(end);
    // At the end of the stream the Result succeeds but holds no line, which tells the end apart
    // from an error.
    EXPECT_FALSE(*end);

    // The tag is "A" followed by the number padded to four digits. Wider numbers go unpadded, up
    // to the largest 32-bit unsigned value.
    EXPECT_EQ(imap_tag(1), "A0001");
    EXPECT_EQ(imap_tag(42), "A0042");
    EXPECT_EQ(imap_tag(10000), "A10000");
    EXPECT_EQ(imap_tag(4294967295u), "A4294967295");
}

} // namespace
} // namespace vone::mail
