/*
 * html_to_plain_text turns mail HTML into text lines: it removes style, script, comment and head
 * blocks, turns block tags and break tags into line breaks, drops other tags, decodes character
 * references and trims lines, dropping blank ones. html_strip_blocks, plain_text_to_html and
 * collapsed_prefix are checked on their own below.
 */
#include "mail/mail_text.h"

#include <gtest/gtest.h>
#include <string>

namespace vone::mail {
namespace {

struct TextCase {
    char const* name;
    std::string input;
    std::string expected;
};

TEST(HtmlToPlainText, TagsBlocksAndLines)
{
    // In the header case, "<head" also matches the start of "<header>"; that second block finds no
    // "</head>" after it and hides the rest, leaving nothing. Text hidden by a lone "<" leaves the
    // spaces around it, giving "1  2 fin", since only line ends are trimmed.
    TextCase const cases[] = {
        // The closing paragraph breaks the line; "<br/>" reads as the word "br/", which is no break.
        { "paragraph with references", "<p>Bonjour&nbsp;&amp;&#233;</p><br/>x", "Bonjour &é\nx" },
        { "breaks written three ways", "a<br>b<br />c<br/>d<BR>e", "a\nb\ncd\ne" },
        { "closing and attributed block tags", "<div class=\"x\">un</div><LI>deux<h4 >trois</h4>", "un\ndeux\ntrois" },
        { "other tags leave nothing", "<span>a</span><b>b</b><table><td>c", "abc" },
        { "blank lines and spaces dropped", "<div>\n   un  \r\n\n</div><p></p>\t deux ", "un\ndeux" },
        { "style in capitals", "avant<STYLE>p { color: red }</Style>après", "avantaprès" },
        { "unclosed style runs to the end", "avant<style>p { color: red }<p>perdu", "avant" },
        { "script and comment", "a<script>var x = '<p>';</script>b<!-- <p>c</p> -->d", "abd" },
        { "header element after the head block", "<head><title>t</title></head><header>Menu</header><p>Texte</p>", "" },
        { "a space defeats a marker", "a< style>b</style>c", "abc" },
        { "lone < hides up to the next >", "1 < 2 et 3 > 2 fin", "1  2 fin" },
        { "lone < without > hides the rest", "a < b et c", "a" },
        { "a long tag is still read by its name", "a<div " + std::string(300, 'x') + ">b", "a\nb" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(html_to_plain_text(c.input), c.expected);
    }
}

// Only lower-case named references decode, and "&amp;" is decoded first, so "&amp;lt;" becomes
// "&lt;" and then "<". A numeric body may hold one "+" and must name a scalar value; a
// nine-character body, a surrogate or a value above 0x10FFFF stays as written.
TEST(HtmlToPlainText, CharacterReferences)
{
    TextCase const cases[] = {
        { "named, in order", "&lt;a&gt; &quot;b&quot; &#39;c&apos; &eacute;&egrave;&ecirc;&agrave;&ccedil;",
            "<a> \"b\" 'c' éèêàç" },
        { "ampersand first, then the reference it forms", "&amp;lt;", "<" },
        { "decimal, hexadecimal and plus", "&#65;&#x41;&#X41;&#+65;&#x+41;", "AAAAA" },
        { "beyond the BMP", "&#x1F600;", "\xF0\x9F\x98\x80" },
        { "body of nine characters stays", "&#000000065;", "&#000000065;" },
        { "surrogate stays", "&#xD800;", "&#xD800;" },
        { "above the last scalar stays", "&#x110000;", "&#x110000;" },
        { "empty body stays", "&#;", "&#;" },
        { "two plus signs stay", "&#++65;", "&#++65;" },
        { "no semicolon stays", "&#65 et", "&#65 et" },
        { "the next semicolon is the end", "&#6a;&#66;", "&#6a;B" },
        { "upper-case named references stay", "&AMP; &Eacute;", "&AMP; &Eacute;" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(html_to_plain_text(c.input), c.expected);
    }
}

// Markers match in any letter case, but only with no space after "<", and an unclosed block runs
// to the end.
TEST(HtmlStripBlocks, MarkersMatchInAnyCaseOnlyAsWritten)
{
    EXPECT_EQ(html_strip_blocks("A<SCRIPT src=x>y</ScRiPt>B<script>z</script>C", "<script", "</script>"), "ABC");
    EXPECT_EQ(html_strip_blocks("A<script>y", "<script", "</script>"), "A");
    EXPECT_EQ(html_strip_blocks("A< script>y</script>", "<script", "</script>"), "A< script>y</script>");
    // The closing marker is looked for from the opening one, so "<!-->" opens and closes a comment.
    EXPECT_EQ(html_strip_blocks("a<!-->b", "<!--", "-->"), "ab");
}

// Only &, <, > and " are escaped; CR LF, LF and a lone CR each become one <br>.
TEST(PlainTextToHtml, EscapesAndBreaks)
{
    EXPECT_EQ(plain_text_to_html("a & <b> \"q\" 'x'\r\nb\nc\rd"), "a &amp; &lt;b&gt; &quot;q&quot; 'x'<br>b<br>c<br>d");
}

// Each run of white space, non-breaking and ideographic spaces included, becomes one space, and
// leading and trailing space go; the cut falls at 140 characters after collapsing, so 200 "é" (400
// bytes) keep their first 280 bytes.
TEST(CollapsedPrefix, WhiteSpaceAndLength)
{
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "é";
    TextCase const cases[] = {
        { "leading, inner and trailing space", "  \t un \r\n\n deux\xC2\xA0trois\xE3\x80\x80 ", "un deux trois" },
        { "only spaces", " \xC2\xA0\n", "" },
        { "cut at 140 characters, not bytes", accents, accents.substr(0, 280) },
        { "cut after collapsing", std::string(150, 'a') + " b", std::string(140, 'a') },
        { "the cut may end on a space", std::string(139, 'a') + "   b", std::string(139, 'a') + " " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collapsed_prefix(c.input, 140), c.expected);
    }
}

} // namespace
} // namespace vone::mail
