/*
 * Unit tests for XmlPullReader and its helpers. The trace helper turns every event into one line:
 * a kind letter, the name, "|", then the raw content. A reader error becomes the last line,
 * "error: " followed by the message. The tests pin the event order for each kind, the messages and
 * byte offsets of errors, and the fact that unclosed elements at the end are not an error. They
 * also pin attribute scanning, reference resolution, line-end handling and local names.
 */
#include "documents/xml_pull_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vone::docs {
namespace {

// Each event as one line: kind letter, name, content.
std::vector<std::string> trace(std::string_view xml)
{
    std::vector<std::string> out;
    XmlPullReader reader(xml);
    // Caps the loop at 1000 events, so a reader that never reaches EndOfInput fails the test
    // instead of hanging it.
    for (int guard = 0; guard < 1000; ++guard) {
        auto event = reader.next();
        if (!event) {
            out.push_back("error: " + event.error().text);
            return out;
        }
        // The letters are indexed by the enumerator's value, so their order must follow
        // XmlEventKind. In the expected traces, "D" marks the XML declaration and "d" the DOCTYPE.
        static constexpr char KINDS[] = "SEe" "TCcDPdX";
        std::string line(1, KINDS[static_cast<int>(event->kind)]);
        // The loop returns before pushing, so no trace holds a line for EndOfInput.
        if (event->kind == XmlEventKind::EndOfInput)
            return out;
        line.append(" ").append(event->name).append("|").append(event->content);
        out.push_back(line);
    }
    ADD_FAILURE() << "no end of input";
    return out;
}

TEST(XmlPullReader, EventsOfEveryKind)
{
    // The ">" inside the quoted value "1>2" must not end the tag. The internal subset comes back
    // whole as the DOCTYPE's content, and text keeps "&amp;" unresolved.
    std::string const xml = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x "y">]><r a="1>2"><!--c--><?pi data?>)"
                            R"(<w:br/><w:br></w:br>t&amp;u<![CDATA[<raw>]]></r>)";
    std::vector<std::string> const expected = {
        "D xml|version=\"1.0\"",
        "d |r [<!ENTITY x \"y\">]",
        "S r| a=\"1>2\"",
        "c |c",
        "P pi|data",
        "e w:br|",
        "S w:br|",
        "E w:br|",
        "T |t&amp;u",
        "C |<raw>",
        "E r|",
    };
    EXPECT_EQ(trace(xml), expected);
}

TEST(XmlPullReader, ErrorsAndWhatIsNotAnError)
{
    struct Case {
        std::string_view xml;
        std::string_view last;
    };
    // Offsets point at the start of the offending construct. In "<a><b></a>", byte 6 is where
    // "</a>" begins, and an unclosed tag reports its "<" at byte 0.
    Case const cases[] = {
        { "<a><b></a>", "error: Expecting </b> found </a> at byte 6" },
        { "</a>", "error: Unexpected end tag </a> at byte 0" },
        { "<a><!-- open", "error: Unclosed comment at byte 3" },
        { "<a b=\"x>", "error: Unclosed tag at byte 0" },
        { "<a><![CDATA[x", "error: Unclosed CDATA section at byte 3" },
        { "<a><!ELEMENT x>", "error: Unknown markup after \"<!\" at byte 3" },
        { "< a>", "error: Tag without a name at byte 0" },
        // Elements still open at the end of the input are not an error.
        { "<a><b>text", "T |text" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.xml);
        auto const events = trace(c.xml);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.last);
    }
}

TEST(XmlPullReader, AttributesAsWrittenMalformedOnesPassedOver)
{
    struct Case {
        std::string_view tag;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Values are kept as written, with no unescaping. A repeated name keeps its first value, and
    // spaces around "=" are allowed. Bare or unquoted attributes are skipped, but scanning goes on
    // to later ones such as d.
    Case const cases[] = {
        { R"(<f w:ascii="A&amp;B" w:hAnsi='C "D"'/>)", { { "w:ascii", "A&amp;B" }, { "w:hAnsi", "C \"D\"" } } },
        { R"(<f a="1" a="2" b = "3"/>)", { { "a", "1" }, { "b", "3" } } },
        { R"(<f bare c=unquoted d="4"/>)", { { "d", "4" } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tag);
        XmlPullReader reader(c.tag);
        auto event = reader.next();
        ASSERT_TRUE(event);
        std::vector<std::pair<std::string, std::string>> got;
        for (auto const& a : xml_attributes(*event))
            got.emplace_back(a.name, a.value);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(XmlPullReader, UnescapeResolvesOnlyPredefinedAndNumericReferences)
{
    struct Case {
        std::string_view raw;
        std::optional<std::string> expected;
    };
    // Any reference that cannot be resolved makes the whole result nullopt, with no partial text.
    // This covers named entities other than the five predefined ones, a lone "&", code point 0,
    // surrogates, values above 0x10FFFF and an empty number.
    Case const cases[] = {
        { "a &lt;b&gt; &amp; &quot;c&quot; &apos;", "a <b> & \"c\" '" },
        { "&#233;&#xE9;&#x1F600;", "\u00e9\u00e9\U0001F600" },
        { "&nbsp;", std::nullopt },
        { "AT&T", std::nullopt },
        { "&#0;", std::nullopt },
        { "&#xD800;", std::nullopt },
        { "&#x110000;", std::nullopt },
        { "&#;", std::nullopt },
        { "plain", "plain" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(xml_unescape(c.raw), c.expected);
    }
}

TEST(XmlPullReader, TextContentReadsLineEndsAsLineFeeds)
{
    struct Case {
        std::string_view raw;
        std::optional<std::string> expected;
    };
    // Literal CR LF and lone CR become LF. A CR written as &#13; or &#xD; is kept, because line
    // ends are normalised before references resolve. A bad reference still gives nullopt.
    Case const cases[] = {
        { "Hello\r\nFoo", "Hello\nFoo" },
        { "a\rb\r", "a\nb\n" },
        { "\r\r\n\n", "\n\n\n" },
        { "kept&#13;\n&#xD;", "kept\r\n\r" },
        { "&lt;\r\n&gt;", "<\n>" },
        { "a\r\n&nbsp;", std::nullopt },
        { "no line end", "no line end" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(xml_text_content(c.raw), c.expected);
    }
}

TEST(XmlPullReader, LocalNameIsAfterTheFirstColon)
{
    // Only the first colon splits, so "a:b:c" keeps "b:c".
    EXPECT_EQ(xml_local_name("w:p"), "p");
    EXPECT_EQ(xml_local_name("p"), "p");
    EXPECT_EQ(xml_local_name("a:b:c"), "b:c");
}

} // namespace
} // namespace vone::docs
