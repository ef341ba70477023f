/*
 * Checks the small text helpers shared by the document readers and writers. These cover XML, HTML
 * and CSS escaping, removal of characters XML forbids, word counting, the strict decimal grammar
 * with its shortest fixed-point output, and the names derived from a file path. Each test feeds
 * literal inputs and compares exact outputs, mostly through tables traced case by case.
 */
#include "documents/decimal_number.h"
#include "documents/office_paths.h"
#include "documents/ooxml_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vone::docs {
namespace {

TEST(OoxmlText, EscapeKeepsTheApostrophe)
{
    // Only the apostrophe passes unescaped; the double quote becomes an entity.
    EXPECT_EQ(ooxml_escape_xml(R"(a<b>&"c"'d)"), "a&lt;b&gt;&amp;&quot;c&quot;'d");
    // An existing entity is escaped again, so input is never taken as already escaped.
    EXPECT_EQ(html_escape_text("&amp;"), "&amp;amp;");
}

TEST(OoxmlText, CharactersXmlRefusesAreDropped)
{
    // The explicit length 9 keeps the leading NUL inside the string. Control characters other than
    // tab, line feed and carriage return are dropped, as are U+FFFE and U+FFFF, while U+FFFD
    // stays.
    EXPECT_EQ(drop_forbidden_xml_chars(std::string("a\0b\x01\x08\x0b\x0c\x0e\x1f", 9) + "\t\n\r\uFFFE\uFFFF\uFFFDz"),
        "ab\t\n\r\uFFFDz");
    // Well-formed multibyte UTF-8 passes untouched.
    EXPECT_EQ(drop_forbidden_xml_chars("caf\xc3\xa9 \xe2\x80\xa2"), "caf\xc3\xa9 \xe2\x80\xa2");
    // The forbidden byte is dropped and the rest escaped, so "x\x02<y" becomes "x&lt;y".
    EXPECT_EQ(xml_text("x\x02<y"), "x&lt;y");
}

TEST(OoxmlText, CssStringEscape)
{
    // Each escape is a backslash, the lowercase hex code point and a closing space: the apostrophe
    // becomes "\27 " and the backslash "\5c ".
    EXPECT_EQ(css_string_escape(R"(A'B\C)"), R"(A\27 B\5c C)");
}

TEST(OoxmlText, WordsAreRunsOfNonWhiteSpace)
{
    EXPECT_EQ(count_words(""), 0u);
    EXPECT_EQ(count_words("Hello\nworld"), 2u);
    // No-break space, ideographic space and the line separator all split words.
    EXPECT_EQ(count_words("un\u00a0deux\u3000trois\u2028quatre"), 4u);
    EXPECT_EQ(count_words("  a\u200bb  "), 1u); // U+200B is not White_Space
}

TEST(DecimalNumber, Grammar)
{
    struct Case {
        std::string_view text;
        std::optional<double> value;
    };
    // Only plain decimal forms parse: an optional sign, digits, an optional fraction and an
    // exponent that must have digits. Spaces, commas, hex, NaN and infinities are refused.
    Case const cases[] = {
        { "42", 42 }, { "1.", 1 }, { ".5", 0.5 }, { "-1.5e3", -1500 }, { "+2E-2", 0.02 },
        { "", std::nullopt }, { ".", std::nullopt }, { "1e", std::nullopt }, { "1 234", std::nullopt },
        { "nan", std::nullopt }, { "inf", std::nullopt }, { "-Infinity", std::nullopt }, { "0x10", std::nullopt },
        { "1,5", std::nullopt }, { " 1", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal(c.text), c.value);
    }
}

TEST(DecimalNumber, ShortestFixedText)
{
    struct Case {
        double value;
        std::string_view text;
    };
    // The output never uses an exponent: 1e21 spells out all 22 digits and 1e-7 its leading zeros.
    // Negative zero keeps its sign, and 0.1 + 0.2 shows every digit needed to round-trip.
    Case const cases[] = {
        { 1.5, "1.5" }, { 1000, "1000" }, { -0.0, "-0" }, { 0.1 + 0.2, "0.30000000000000004" },
        { 1e21, "1000000000000000000000" }, { 1e-7, "0.0000001" }, { 123456789012.25, "123456789012.25" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(format_shortest_fixed(c.value), c.text);
    // 1e308 written out is a 1 followed by 308 zeros, 309 characters in all.
    EXPECT_EQ(format_shortest_fixed(1e308).size(), 309u);
}

TEST(OfficePaths, RecentsNameAndTitle)
{
    struct Case {
        std::string_view path;
        std::string_view name;  // recents name with the default "doc.docx"
        std::string_view title; // title with the default "document"
    };
    // Trailing slashes and "." segments are ignored, and a path with no usable last name gets the
    // defaults. The title drops only the last extension, but keeps a name that is nothing but an
    // extension. An invalid byte becomes U+FFFD in the name, while the title falls back to its
    // default.
    Case const cases[] = {
        { "/home/u/report.docx/", "report.docx", "report" },
        { "a/.", "a", "a" },
        { "/tmp/Rapport.final.docx", "Rapport.final.docx", "Rapport.final" },
        { "/tmp/.docx", ".docx", ".docx" },
        { "/tmp/noext", "noext", "noext" },
        { "", "doc.docx", "document" },
        { "/", "doc.docx", "document" },
        { ".", "doc.docx", "document" },
        { "/tmp/..", "doc.docx", "document" },
        { "/tmp//x.y//./", "x.y", "x" },
        { "/tmp/\xff.docx", "\uFFFD.docx", "document" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(recents_name(c.path, "doc.docx"), c.name);
        EXPECT_EQ(document_title(c.path, "document"), c.title);
    }
}

} // namespace
} // namespace vone::docs
