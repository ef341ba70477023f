/*
 * Exercises the message parser through .eml fixtures and inline message texts. It covers header
 * decoding into from, to, cc, subject and date, and the choice and conversion between the HTML and
 * text bodies. It also covers embedding Content-ID pictures as data URLs, attachment numbering and
 * naming, and what List mode leaves out compared with Full mode. mail_open_eml reads a file and
 * returns a seen record in the EML folder whose uid is NOW's whole Unix seconds. The last test
 * sends the same command through the command runner and checks the shape of its JSON reply.
 */
#include "mail/eml_file.h"
#include "mail/message_parse.h"

#include "core/base64.h"
#include "core/command_runner.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace vone::mail {
namespace {

using namespace std::chrono_literals;

// A fixed "now": 2023-11-14T22:13:20.123 UTC, whose Unix seconds fit in 32 bits.
core::SystemTime const NOW = core::SystemTime(1700000000s) + 123ms;
// This is the date text the parser gives a message without a usable Date field: the fixed now in
// UTC with milliseconds.
constexpr char const* NOW_TEXT = "2023-11-14T22:13:20.123+00:00";

// MAIL_FIXTURES names the folder that holds the .eml files.
std::string fixture_path(std::string const& name) { return std::string(MAIL_FIXTURES) + "/" + name; }

// The file is read whole in binary mode, so CR bytes and 8-bit text reach the parser unchanged. A
// missing file gives an empty string.
std::string read_bytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed open records a test failure and returns a default record, so the remaining checks still
// run and report their own mismatches.
MailMessageDto open_fixture(std::string const& name)
{
    auto opened = mail_open_eml(fixture_path(name), NOW);
    EXPECT_TRUE(opened) << opened.error().text;
    return opened ? std::move(opened).value() : MailMessageDto {};
}

// This base64 text of the one picture used by the cid fixtures is compared both inside data URLs
// and as attachment contents.
std::string png_base64()
{
    return "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNg+M8AAAMBAQAY3Y20AAAAAElFTkSuQmCC";
}

TEST(MessageFile, BlankTextAlternativeTakesItsTextFromTheHtml)
{
    // The alternative has a blank text part, so the text is rendered from the HTML. Entities are
    // decoded, &nbsp; becomes a space, </p> disappears and <br/> becomes a newline. The snippet
    // then flattens that newline to a space.
    auto const m = open_fixture("alternative_blank_text.eml");
    EXPECT_EQ(m.uid, 1700000000u);
    EXPECT_EQ(m.folder, "EML");
    EXPECT_TRUE(m.seen);
    EXPECT_FALSE(m.flagged);
    EXPECT_EQ(m.from, "Anne Martin <anne@example.org>");
    EXPECT_EQ(m.to, "bob@example.org, carole@example.org");
    EXPECT_EQ(m.cc, "");
    EXPECT_EQ(m.subject, "Bonjour");
    EXPECT_EQ(m.date, "2024-03-05T14:22:10+01:00");
    EXPECT_EQ(m.html, "<p>Bonjour&nbsp;&amp;&#233;</p><br/>x");
    EXPECT_EQ(m.text, "Bonjour &é\nx");
    EXPECT_EQ(m.snippet, "Bonjour &é x");
    EXPECT_FALSE(m.has_attachments);
    EXPECT_TRUE(m.attachments.empty());
}

TEST(MessageFile, HtmlOnlyMessageIsRenderedAsText)
{
    auto const m = open_fixture("html_only.eml");
    EXPECT_EQ(m.from, "news@example.org");
    EXPECT_EQ(m.date, "2024-03-05T13:22:10Z");
    EXPECT_NE(m.html.find("<h1>Café crème</h1>"), std::string::npos) << m.html;
    EXPECT_EQ(m.text, "Café crème\nPrix < 5 &euro;");
}

TEST(MessageFile, PlainTextOnlyMessageIsShownAsEscapedHtml)
{
    // Undeclared 8-bit text that is not UTF-8 reads as Windows-1252; its no-break space stays in the
    // HTML and becomes a plain space in the text.
    auto const m = open_fixture("undeclared_8bit.eml");
    EXPECT_EQ(m.text, "Café <b> & \"ici\" !\r\nligne 2\r\n");
    // Plain text becomes HTML by escaping <, >, & and double quotes and turning each CR LF into
    // <br>. The text field keeps its CR LF line ends.
    EXPECT_EQ(m.html, "Café &lt;b&gt; &amp; &quot;ici&quot;\xC2\xA0!<br>ligne 2<br>");
    EXPECT_EQ(m.snippet, "Café <b> & \"ici\" ! ligne 2");
}

TEST(MessageFile, AddressFields)
{
    struct Case {
        char const* fixture;
        std::string from;
        std::string to;
        std::string cc;
        std::string subject;
    };
    Case const cases[] = {
        // A From that holds only a name has no address; group members are listed, names never.
        { "groups_name_only_from.eml", "(Inconnu)", "a@example.org, b@example.org, c@example.org", "d@example.org",
            "Groupes" },
        // The last of repeated fields counts.
        { "repeated_from_subject.eml", "Second <second@example.org>", "", "", "Dernier" },
        { "encoded_words.eml", "Renée François <renee@example.org>", "zoe@example.org", "", "Réunion — été à Lyon" },
    };
    // Each fixture checks all four header-derived fields at once, so a mismatch in one field still
    // reports the others.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto const m = open_fixture(c.fixture);
        EXPECT_EQ(m.from, c.from);
        EXPECT_EQ(m.to, c.to);
        EXPECT_EQ(m.cc, c.cc);
        EXPECT_EQ(m.subject, c.subject);
    }
}

TEST(MessageFile, InlinePicturesAreEmbeddedWhereTheReferenceEnds)
{
    // Each cid: reference whose id ends right at a quote, double or single, is replaced by a data
    // URL. The one picture left unreferenced stays as the only attachment, numbered by its part
    // position (idx 1) and named piece-jointe because it has no file name. In Full mode it sets
    // has_attachments, while the List mode test below counts the same file as having none.
    auto const m = open_fixture("cid_images.eml");
    auto const data_url = "data:image/png;base64," + png_base64();
    // "cid:logo10" names another picture: the next character is a digit.
    EXPECT_EQ(m.html,
        "<img src=\"" + data_url + "\"><img src='" + data_url + "'><img src=\"cid:logo10\">");
    ASSERT_EQ(m.attachments.size(), 1u);
    auto const& unused = m.attachments[0];
    EXPECT_EQ(unused.idx, 1u);
    EXPECT_EQ(unused.filename, "piece-jointe");
    EXPECT_EQ(unused.content_type, "image/png");
    // size is the decoded byte count, not the length of the base64 text.
    EXPECT_EQ(unused.size, 69u);
    EXPECT_EQ(unused.content_base64, png_base64());
    EXPECT_TRUE(m.has_attachments);
}

TEST(MessageParse, PictureWhoseTypeIsNoTokenIsListedNotEmbedded)
{
    // The type would be written into the HTML; one that is not an RFC 2045 token stays an attachment.
    std::string const message = "From: a@example.org\r\nSubject: x\r\nContent-Type: multipart/related; boundary=b\r\n\r\n"
                                "--b\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:p1\">\r\n"
                                "--b\r\nContent-Type: image/p\xC3\xA9ng\r\nContent-ID: <p1>\r\n\r\nxy\r\n--b--\r\n";
    // The image type holds non-ASCII bytes, so the reference stays cid:p1 and the part is listed
    // with its type unchanged and its bytes encoded.
    auto const m = mail_parse_message(message, "INBOX", 1, ParseMode::Full, NOW);
    EXPECT_EQ(m.html, "<img src=\"cid:p1\">");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].content_type, "image/p\xC3\xA9ng");
    EXPECT_EQ(m.attachments[0].content_base64, core::base64_encode("xy"));
}

TEST(MessageFile, AttachmentsKeepTheirPlacesAndNames)
{
    auto const m = open_fixture("attachments_with_gaps.eml");
    EXPECT_EQ(m.text, "Voir le graphique.");
    EXPECT_EQ(m.html, "<p>Voir <img src=\"data:image/png;base64," + png_base64() + "\"></p>");
    struct Expected {
        std::uint64_t idx;
        std::string filename;
        std::string content_type;
        std::string contents;
    };
    // The picture (idx 1) is embedded; the footer outside the alternative is an attachment.
    Expected const expected[] = {
        { 0, "résumé.pdf", "application/pdf", "%PDF-1.4\n" },
        { 2, "piece-jointe", "text/plain", "Pied de page" },
        { 3, "données.bin", "application/octet-stream", "AB" },
    };
    // idx follows each part's position among the body parts, so the embedded picture leaves a gap
    // at 1. File names keep their non-ASCII letters, and a nameless part gets piece-jointe.
    ASSERT_EQ(m.attachments.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].filename);
        auto const& a = m.attachments[i];
        EXPECT_EQ(a.idx, expected[i].idx);
        EXPECT_EQ(a.filename, expected[i].filename);
        EXPECT_EQ(a.content_type, expected[i].content_type);
        // size counts decoded bytes, so it matches the length of the expected contents.
        EXPECT_EQ(a.size, expected[i].contents.size());
        EXPECT_EQ(a.content_base64, core::base64_encode(expected[i].contents));
    }
}

TEST(MessageFile, PartWithoutContentTypeIsOctetStream)
{
    // A part without Content-Type defaults to application/octet-stream but keeps its file name and
    // its CR LF bytes unchanged.
    auto const m = open_fixture("part_without_content_type.eml");
    EXPECT_EQ(m.text, "Corps");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].filename, "notes.txt");
    EXPECT_EQ(m.attachments[0].content_type, "application/octet-stream");
    EXPECT_EQ(m.attachments[0].content_base64, core::base64_encode("deux lignes\r\nde notes"));
}

TEST(MessageFile, AttachedMessageIsSentWhole)
{
    auto const m = open_fixture("attached_message.eml");
    EXPECT_EQ(m.text, "Voici le message.");
    ASSERT_EQ(m.attachments.size(), 1u);
    auto const& a = m.attachments[0];
    EXPECT_EQ(a.idx, 0u);
    EXPECT_EQ(a.filename, "piece-jointe");
    EXPECT_EQ(a.content_type, "message/rfc822");
    // The attached message must decode to the inner message exactly, headers included, and size is
    // that byte length. Its own header fields do not leak into the outer record.
    std::string const inner = "From: inner@example.org\r\nTo: b@example.org\r\nSubject: Message joint\r\n"
                              "Date: Mon, 4 Mar 2024 10:00:00 +0000\r\n\r\nTexte du message joint.";
    auto const decoded = core::base64_decode(a.content_base64);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, inner);
    EXPECT_EQ(a.size, inner.size());
}

TEST(MessageFile, BytesThatAreNoMessageGiveThePlaceholder)
{
    // Bytes without a header block get the placeholder sender and subject and the date of now. The
    // raw bytes become the text, with an undecodable byte turned into the replacement character.
    // html and snippet stay empty.
    auto const m = open_fixture("not_a_message.eml");
    EXPECT_EQ(m.from, "(Inconnu)");
    EXPECT_EQ(m.to, "");
    EXPECT_EQ(m.subject, "(Message illisible)");
    EXPECT_EQ(m.date, NOW_TEXT);
    EXPECT_EQ(m.text, "Ceci n'est pas un message \xEF\xBF\xBD\r\nseconde ligne\r\n");
    EXPECT_EQ(m.html, "");
    EXPECT_EQ(m.snippet, "");
    EXPECT_EQ(m.folder, "EML");
    EXPECT_TRUE(m.seen);

    // List mode gives the same placeholder subject but keeps no text.
    auto const listed = mail_parse_message("\x01\x02 no header\n", "INBOX", 7, ParseMode::List, NOW);
    EXPECT_EQ(listed.subject, "(Message illisible)");
    EXPECT_EQ(listed.text, "");
}

TEST(MessageFile, MissingFileGivesTheSystemText)
{
    // The error text is the system message followed by the OS error number in parentheses.
    auto const opened = mail_open_eml(fixture_path("absent.eml"), NOW);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "No such file or directory (os error 2)");
}

TEST(MessageParse, ListModeCountsButCarriesNoBodies)
{
    struct Case {
        char const* fixture;
        bool has_attachments;
        std::string snippet;
    };
    Case const cases[] = {
        { "attachments_with_gaps.eml", true, "Voir le graphique." },
        // Pictures with a Content-ID and no name are inline, even when the HTML never shows them.
        { "cid_images.eml", false, "" },
        { "alternative_blank_text.eml", false, "Bonjour &é x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto const bytes = read_bytes(fixture_path(c.fixture));
        // List mode takes uid and folder from the arguments and still works out has_attachments
        // and the snippet, but leaves html, text and attachments empty.
        auto const m = mail_parse_message(bytes, "Archives/2024", 42, ParseMode::List, NOW);
        EXPECT_EQ(m.uid, 42u);
        EXPECT_EQ(m.folder, "Archives/2024");
        EXPECT_EQ(m.has_attachments, c.has_attachments);
        EXPECT_EQ(m.snippet, c.snippet);
        EXPECT_EQ(m.html, "");
        EXPECT_EQ(m.text, "");
        EXPECT_TRUE(m.attachments.empty());
    }
}

TEST(MessageParse, DateTextKeepsTheFieldsZone)
{
    struct Case {
        char const* header;
        std::string expected;
    };
    // A numeric offset is kept as written, except that +0000 and -0000 become Z and any other
    // offset becomes ±hh:mm. A parenthesized comment after the zone is ignored. A Date field that
    // does not read, or no Date field at all, gives NOW_TEXT.
    Case const cases[] = {
        { "Date: Tue, 5 Mar 2024 14:22:10 +0100\r\n", "2024-03-05T14:22:10+01:00" },
        { "Date: Tue, 5 Mar 2024 13:22:10 +0000\r\n", "2024-03-05T13:22:10Z" },
        { "Date: Tue, 5 Mar 2024 08:22:10 -0500\r\n", "2024-03-05T08:22:10-05:00" },
        { "Date: Tue, 5 Mar 2024 18:52:10 +0530\r\n", "2024-03-05T18:52:10+05:30" },
        { "Date: Tue, 5 Mar 2024 09:52:10 -0330\r\n", "2024-03-05T09:52:10-03:30" },
        { "Date: 1 Jan 2025 00:00:05 -0000\r\n", "2025-01-01T00:00:05Z" },
        // Zone names in any case; one-letter military zones and unknown names stand for Greenwich.
        { "Date: Tue, 5 Mar 2024 08:22:10 EST\r\n", "2024-03-05T08:22:10-05:00" },
        { "Date: Tue, 5 Mar 2024 08:22:10 cst\r\n", "2024-03-05T08:22:10-06:00" },
        { "Date: Tue, 5 Mar 2024 08:22:10 edt\r\n", "2024-03-05T08:22:10-04:00" },
        { "Date: Tue, 5 Mar 2024 08:22:10 Pdt (heure du Pacifique)\r\n", "2024-03-05T08:22:10-07:00" },
        { "Date: Tue, 5 Mar 2024 08:22:10 mSt\r\n", "2024-03-05T08:22:10-07:00" },
        { "Date: Tue, 5 Mar 2024 08:22:10 ut\r\n", "2024-03-05T08:22:10Z" },
        { "Date: Tue, 5 Mar 2024 08:22:10 gmt\r\n", "2024-03-05T08:22:10Z" },
        { "Date: Tue, 5 Mar 2024 08:22:10 a\r\n", "2024-03-05T08:22:10Z" },
        { "Date: Tue, 5 Mar 2024 08:22:10 Y\r\n", "2024-03-05T08:22:10Z" },
        { "Date: Tue, 5 Mar 2024 08:22:10 +0100 (CET)\r\n", "2024-03-05T08:22:10+01:00" },
        { "Date: pas une date\r\n", NOW_TEXT },
        { "", NOW_TEXT },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.header);
        auto const message = std::string("From: a@example.org\r\n") + c.header + "Subject: x\r\n\r\nTexte\r\n";
        EXPECT_EQ(mail_parse_message(message, "INBOX", 1, ParseMode::List, NOW).date, c.expected);
    }
}

TEST(MessageParse, SubjectPresentEmptyOrMissing)
{
    // Builds a minimal message with the given extra headers and returns the subject that List mode
    // parses from it.
    auto const subject_of = [](std::string const& headers) {
        return mail_parse_message("From: a@example.org\r\n" + headers + "\r\nTexte\r\n", "INBOX", 1, ParseMode::List, NOW)
            .subject;
    };
    // A Subject field that is present but empty stays empty; only a missing one gets the
    // placeholder.
    EXPECT_EQ(subject_of("Subject:\r\n"), "");
    EXPECT_EQ(subject_of("To: b@example.org\r\n"), "(Sans objet)");
}

TEST(MessageFileCommand, RepliesWithTheWholeRecordOrTheReadError)
{
    // run_runner runs the named command with its JSON argument and returns the reply line. On
    // success ok is true and the record sits under value with camelCase keys such as
    // contentBase64.
    auto const opened = test::run_runner({ "mail_open_eml",
        core::Json { { "filePath", fixture_path("part_without_content_type.eml") } }.dump() });
    auto const reply = core::Json::parse(opened.line);
    ASSERT_EQ(reply["ok"], true) << opened.line;
    EXPECT_EQ(reply["value"]["folder"], "EML");
    EXPECT_EQ(reply["value"]["subject"], "Sans type");
    EXPECT_EQ(reply["value"]["attachments"][0]["contentBase64"], core::base64_encode("deux lignes\r\nde notes"));

    // On failure ok is false and error carries the same system text that mail_open_eml returns
    // directly.
    auto const missing = test::run_runner({ "mail_open_eml", R"({"filePath":"/nonexistent/a.eml"})" });
    auto const rejection = core::Json::parse(missing.line);
    EXPECT_EQ(rejection["ok"], false);
    EXPECT_EQ(rejection["error"], "No such file or directory (os error 2)");
}

} // namespace
} // namespace vone::mail
