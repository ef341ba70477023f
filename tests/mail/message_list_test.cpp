/*
 * Checks the pure helpers behind listing a folder and fetching one message, without touching the
 * network. It covers reading the EXISTS count from untagged lines, choosing the sequence range of
 * the newest messages, and building a list record from one FETCH reply item and its literals. It
 * also covers deciding from an error text whether cached records may stand in, and picking the
 * message bytes out of a whole-message fetch. Reply items are built by hand with line().
 */
#include "mail/message_body.h"
#include "mail/message_list.h"

#include <chrono>
#include <gtest/gtest.h>

namespace vone::mail {
namespace {

using namespace std::chrono_literals;

// A fixed instant is handed to list_record so that its results do not depend on the real clock.
core::SystemTime const NOW = core::SystemTime(1700000000s);

// A reply item is the line text plus the literals that arrived with it, each named by the section
// that announced it.
ImapReplyItem line(std::string text, std::vector<ImapLiteral> literals = {})
{
    return { std::move(text), std::move(literals) };
}

TEST(MessageList, ExistsCountTakesTheLastLineThatReads)
{
    struct Case {
        char const* name;
        std::vector<ImapReplyItem> items;
        std::uint32_t expected;
    };
    // Only lines of the form star, spaces, an optional plus, digits within u32, a space, then
    // EXISTS in any case set the count. The last such line wins, lines that fail to read leave the
    // earlier value, and the default is zero. 4294967296 overflows u32 and so does not read.
    Case const cases[] = {
        { "no EXISTS line", { line("* FLAGS (\\Seen)"), line("* OK [UIDNEXT 9] Predicted") }, 0 },
        { "plain", { line("* 12 EXISTS"), line("* 0 RECENT") }, 12 },
        { "plus sign and lower case", { line("*  +7   exists") }, 7 },
        { "later lines that do not read leave the count", { line("* 5 EXISTS"), line("* EXISTS 9"), line("* x9 EXISTS"),
            line("* 4294967296 EXISTS") }, 5 },
        { "a later line that reads wins", { line("* 5 EXISTS"), line("* 6 EXISTS") }, 6 },
        { "EXISTS must follow a space", { line("* 5EXISTS") }, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exists_count(c.items), c.expected);
    }
}

TEST(MessageList, RangeOfTheNewestMessages)
{
    struct Case {
        std::uint32_t count;
        std::uint64_t limit;
        std::uint32_t first;
        std::uint32_t last;
    };
    // last is the count and first is count minus min(limit, 50) plus one, never below 1, with a
    // zero limit acting as one. For example, 120 with limit 30 gives 91..120, and limit 500 is
    // capped to 50, giving 71..120. The last case shows no overflow at the u32 and u64 maxima.
    Case const cases[] = {
        { 120, 30, 91, 120 },
        { 120, 0, 120, 120 },
        { 10, 50, 1, 10 },
        { 120, 500, 71, 120 },
        { 1, 1, 1, 1 },
        { 4294967295u, 18446744073709551615ull, 4294967246u, 4294967295u },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " limit " + std::to_string(c.limit));
        auto const range = newest_range(c.count, c.limit);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

TEST(MessageList, RecordOfOneFetchItem)
{
    std::string const header = "From: Ann <ann@example.test>\r\nSubject: Hi\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n\r\n";
    // The announced literal sizes only have to be present; the literals themselves are passed by
    // section name.
    auto const item = line("* 3 FETCH (UID 42 FLAGS (\\Seen \\Flagged) BODYSTRUCTURE (\"text\" \"plain\") "
                           "BODY[HEADER] {" + std::to_string(header.size()) + "} BODY[TEXT]<0> {9})",
        { { "BODY[HEADER]", header }, { "BODY[TEXT]<0>", "Hello\r\n  you" } });
    // The Date header becomes ISO text with its +0100 offset kept. The snippet comes from the
    // BODY[TEXT]<0> literal with the CRLF and the spaces after it collapsed into one space. text
    // stays empty because list records carry no body.
    auto const record = list_record(item, "INBOX", NOW);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uid, 42u);
    EXPECT_EQ(record->folder, "INBOX");
    EXPECT_TRUE(record->seen);
    EXPECT_TRUE(record->flagged);
    EXPECT_EQ(record->from, "Ann <ann@example.test>");
    EXPECT_EQ(record->subject, "Hi");
    EXPECT_EQ(record->date, "2026-12-14T10:00:00+01:00");
    EXPECT_EQ(record->snippet, "Hello you");
    EXPECT_FALSE(record->has_attachments);
    EXPECT_EQ(record->text, "");
}

TEST(MessageList, UidAndAttachmentRules)
{
    struct Case {
        char const* name;
        ImapReplyItem item;
        std::optional<std::uint32_t> uid;
        bool has_attachments;
    };
    // A missing, non-numeric or over-u32 UID gives no record. The UID keyword is matched in any
    // case anywhere in the line, even outside a FETCH. Attachments count when BODYSTRUCTURE holds
    // a quoted "attachment", or when the header literal (BODY[HEADER] or RFC822.HEADER) declares
    // multipart/mixed in any case.
    Case const cases[] = {
        { "no UID", line("* 1 FETCH (FLAGS ())"), std::nullopt, false },
        { "UID without digits", line("* 1 FETCH (UID x)"), std::nullopt, false },
        { "UID beyond 32 bits", line("* 1 FETCH (UID 4294967296)"), std::nullopt, false },
        { "uid in lower case", line("* 1 FETCH (uid 7)"), 7u, false },
        { "not a FETCH line but a UID", line("* OK [UIDNEXT 5] UID 31 noted"), 31u, false },
        { "quoted attachment disposition", line("* 1 FETCH (UID 2 BODYSTRUCTURE ((\"attachment\" (\"filename\" \"a\"))))"),
            2u, true },
        { "bare word is no disposition", line("* 1 FETCH (UID 2 BODYSTRUCTURE (attachment))"), 2u, false },
        { "mixed header", line("* 1 FETCH (UID 3 BODY[HEADER] {1})",
            { { "BODY[HEADER]", "Content-Type: Multipart/Mixed; boundary=x\r\n\r\n" } }), 3u, true },
        { "RFC822.HEADER counts as the header", line("* 1 FETCH (UID 4 RFC822.HEADER {1})",
            { { "RFC822.HEADER", "Content-Type: multipart/mixed; boundary=x\r\n\r\n" } }), 4u, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const record = list_record(c.item, "INBOX", NOW);
        ASSERT_EQ(record.has_value(), c.uid.has_value());
        if (!record)
            continue;
        EXPECT_EQ(record->uid, *c.uid);
        EXPECT_EQ(record->has_attachments, c.has_attachments);
        // None of these lines has a \Seen flag, so every record is unseen.
        EXPECT_FALSE(record->seen);
    }
}

TEST(MessageList, CacheIsNotUsedForRefusedCredentials)
{
    // Errors that contain the lower-case word "refusé" must not be hidden behind cached records.
    // The English "refused" of a socket error and an upper-case REFUSÉ still allow the cache.
    EXPECT_FALSE(may_use_cache("Identifiant ou mot de passe refusé par le serveur (h)."));
    EXPECT_FALSE(may_use_cache("Mot de passe refusé par Gmail."));
    EXPECT_FALSE(may_use_cache("Token Web OAuth2 refusé ou expiré par h (x)."));
    EXPECT_FALSE(may_use_cache("Connexion refusée par h : BYE"));
    EXPECT_TRUE(may_use_cache("Connexion au serveur h:993 impossible (Connection refused (os error 111))."));
    EXPECT_TRUE(may_use_cache("Authentification impossible sur h : NO"));
    EXPECT_TRUE(may_use_cache("mot de passe REFUSÉ"));
}

TEST(MessageBody, TheMessageComesFromTheFirstItemWithALiteral)
{
    struct Case {
        char const* name;
        std::vector<ImapReplyItem> items;
        bool found;
        std::string bytes;
        bool flagged;
    };
    // Only the first item that carries literals supplies the bytes. A BODY[] or RFC822 literal
    // wins over longer ones; otherwise the longest literal wins, the later one on a tie. Later
    // items can only set flagged, and \Flagged matches in any case. Without any literal, found is
    // false but the flag is still read.
    Case const cases[] = {
        { "none", { line("* 1 FETCH (UID 5 FLAGS (\\Flagged))") }, false, "", true },
        { "BODY[] before a longer literal", { line("* 1 FETCH", { { "X", "longer text" }, { "BODY[]", "m" } }) }, true,
            "m", false },
        { "RFC822 counts", { line("* 1 FETCH", { { "RFC822", "r" }, { "BODY[]", "b" } }) }, true, "r", false },
        { "longest, the later on a tie", { line("* 1 FETCH", { { "A", "ab" }, { "B", "cd" }, { "C", "e" } }) }, true, "cd",
            false },
        { "later items change nothing but the flag",
            { line("* 1 FETCH (FLAGS ())", { { "BODY[]", "first" } }),
                line("* 2 FETCH (FLAGS (\\flagged))", { { "BODY[]", "second" } }) },
            true, "first", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const fetched = fetched_message(c.items);
        EXPECT_EQ(fetched.found, c.found);
        EXPECT_EQ(fetched.bytes, c.bytes);
        EXPECT_EQ(fetched.flagged, c.flagged);
    }
}

} // namespace
} // namespace vone::mail
