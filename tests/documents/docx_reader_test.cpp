/*
 * Tests read_docx by building small .docx packages in a temporary folder and checking the returned
 * HTML, word and paragraph counts, font list, title and error text. read_body wraps a fragment in
 * w:document/w:body, optionally adds word/styles.xml, writes the package and reads it back. Other
 * tests write packages directly so that they can cover a missing file, a non-zip file, a package
 * without a document part and a truncated document.
 */
#include "documents/docx_reader.h"

#include "core/test_env.h"
#include "package_builder.h"

#include <gtest/gtest.h>

namespace vone::docs {
namespace {

class DocxReader : public test::TempHome {
protected:
    // The body is spliced in as raw text, so each case must be well-formed XML by itself. An empty
    // styles string means the package gets no styles part at all.
    Result<DocxReadResult> read_body(std::string const& body, std::string const& styles = {})
    {
        test::Entries entries { { "word/document.xml",
            R"(<?xml version="1.0"?><w:document xmlns:w="urn:w"><w:body>)" + body + "</w:body></w:document>" } };
        if (!styles.empty())
            entries.push_back({ "word/styles.xml", styles });
        auto const path = root() / "in.docx";
        test::write_package_file(path, entries);
        return read_docx(path);
    }
};

TEST_F(DocxReader, ParagraphsToHtml)
{
    struct Case {
        std::string_view name;
        std::string body;
        std::string html;
        std::uint64_t words;
    };
    // Empty and whitespace-only paragraphs give "<p></p>" with no newline, the same output an
    // empty document gives in the Title test. Only an empty pStyle element sets a heading:
    // Heading10 and TITLE both map to h1, titre3 maps to h3, while Subtitle and a non-empty
    // Heading2 element stay p. In the escaping case, "<" and "&" each count as words, giving 6.
    // Breaks count only as empty elements, and the leading and trailing ones are dropped. "&#13;"
    // stays a literal carriage return, which splits "Bar" from "!" and brings the count to 4. An
    // unknown entity drops its whole w:t.
    Case const cases[] = {
        { "empty paragraphs", "<w:p/><w:p><w:r><w:t>  </w:t></w:r></w:p>", "<p></p>", 0 },
        { "heading", R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Intro</w:t></w:r></w:p>)",
            "<h1>Intro</h1>\n", 1 },
        { "style tests in order",
            R"(<w:p><w:pPr><w:pStyle w:val="Heading10"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>)"
            R"(<w:p><w:pPr><w:pStyle w:val="TITLE"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>)"
            R"(<w:p><w:pPr><w:pStyle w:val="Subtitle"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>)"
            R"(<w:p><w:pPr><w:pStyle w:val="titre3"/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>)"
            R"(<w:p><w:pPr><w:pStyle w:val="Heading2"></w:pStyle></w:pPr><w:r><w:t>e</w:t></w:r></w:p>)",
            "<h1>a</h1>\n<h1>b</h1>\n<p>c</p>\n<h3>d</h3>\n<p>e</p>\n", 5 },
        { "escaping", "<w:p><w:r><w:t>a &lt; b &amp; 'c' \"d\"</w:t></w:r></w:p>",
            "<p>a &lt; b &amp; 'c' &quot;d&quot;</p>\n", 6 },
        { "breaks only as empty elements",
            "<w:p><w:r><w:br/><w:t>Hello</w:t><w:br/><w:t>world</w:t><w:br></w:br><w:t>!</w:t><w:br/></w:r></w:p>",
            "<p>Hello<br>world!</p>\n", 2 },
        { "tab adds nothing", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>", "<p>ab</p>\n", 1 },
        { "text outside a paragraph", "<w:r><w:t>lost</w:t></w:r><w:p><w:r><w:t>kept</w:t></w:r></w:p>",
            "<p>kept</p>\n", 1 },
        { "text box paragraphs after the paragraph that anchors them",
            R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>outer</w:t><w:txbxContent>)"
            R"(<w:p><w:r><w:t>inner</w:t></w:r></w:p><w:p><w:r><w:t>box two</w:t></w:r></w:p>)"
            R"(</w:txbxContent><w:t> rest</w:t></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>)",
            "<h2>outer rest</h2>\n<p>inner</p>\n<p>box two</p>\n<p>next</p>\n", 6 },
        { "text box offered twice is read once, from the first choice",
            R"(<w:p><w:r><w:t>anchor</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps">)"
            R"(<w:txbxContent><w:p><w:r><w:t>choice</w:t></w:r></w:p></w:txbxContent></mc:Choice>)"
            R"(<mc:Fallback><w:txbxContent><w:p><w:r><w:t>fallback</w:t></w:r></w:p></w:txbxContent></mc:Fallback>)"
            R"(</mc:AlternateContent></w:r></w:p>)"
            R"(<w:p><mc:AlternateContent><mc:Fallback><w:r><w:t>only form</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>)",
            "<p>anchor</p>\n<p>choice</p>\n<p>only form</p>\n", 4 },
        { "an empty anchor paragraph still gives its text box",
            "<w:p><w:r><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:r></w:p>", "<p>inner</p>\n", 1 },
        { "line ends written in the text read as line feeds",
            "<w:p><w:r><w:t>Hello\r\nFoo\rBar&#13;</w:t><w:t>!</w:t></w:r></w:p>", "<p>Hello<br>Foo<br>Bar\r!</p>\n", 4 },
        { "unknown entity skips only its text",
            "<w:p><w:r><w:t>a&nbsp;b</w:t><w:t>c</w:t></w:r></w:p>", "<p>c</p>\n", 1 },
    };
    // Each case writes and reads its own package, and SCOPED_TRACE names the case that fails.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = read_body(c.body);
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(result->html, c.html);
        // word_count counts whitespace-separated pieces over all the written text. For example,
        // the text-box case counts outer, rest, inner, box, two and next, which is 6.
        EXPECT_EQ(result->word_count, c.words);
    }
}

TEST_F(DocxReader, FontsFromStylesThenDocument)
{
    std::string const styles = R"(<w:styles xmlns:w="urn:w"><w:rPrDefault><w:rFonts w:asciiTheme="minorHAnsi" w:ascii=" Calibri "/>)"
                               R"(</w:rPrDefault><w:rFonts w:hAnsi="Cambria"></w:rFonts></w:styles>)";
    std::string const body = R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>one</w:t></w:r>)"
                             R"(<w:r><w:rPr><w:rFonts w:ascii="Georgia" w:hAnsi="Calibri"/></w:rPr><w:t>two</w:t></w:r></w:p>)"
                             R"(<w:p><w:r><w:t>three</w:t></w:r></w:p>)"
                             R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Tom's \Font &amp; Co"/></w:rPr><w:t>four</w:t></w:r></w:p>)"
                             R"(<w:p><w:r><w:rFonts w:ascii="Ignored"></w:rFonts><w:t>five</w:t></w:r></w:p>)";
    auto result = read_body(body, styles);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->html,
        "<p style=\"font-family:'Arial', sans-serif;\">onetwo</p>\n"
        "<p style=\"font-family:'Calibri', sans-serif;\">three</p>\n"
        "<p style=\"font-family:'Tom\\27 s \\5c Font &amp;amp; Co', sans-serif;\">four</p>\n"
        "<p style=\"font-family:'Calibri', sans-serif;\">five</p>\n");
    EXPECT_EQ(result->fonts, (std::vector<std::string> { "Calibri", "Cambria", "Arial", "Georgia", "Tom's \\Font &amp; Co" }));
    EXPECT_EQ(result->paragraph_count, 4u);
}

// The XML error in styles after "Found" does not fail the read; only fonts met before the error
// are kept.
TEST_F(DocxReader, BrokenStylesKeepWhatWasFound)
{
    auto result = read_body("<w:p><w:r><w:t>x</w:t></w:r></w:p>",
        R"(<w:styles><w:rFonts w:ascii="Found"/><a></b><w:rFonts w:ascii="Lost"/></w:styles>)");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->fonts, std::vector<std::string> { "Found" });
}

// Each failure gives French text with the underlying cause appended, such as the OS error for a
// missing file.
TEST_F(DocxReader, Failures)
{
    auto const missing = read_docx((root() / "missing.docx").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Ouverture .docx impossible : No such file or directory (os error 2)");

    write_file(root() / "text.docx", "not a zip archive at all");
    auto const not_zip = read_docx((root() / "text.docx").string());
    ASSERT_FALSE(not_zip);
    EXPECT_EQ(not_zip.error().text, "Archive .docx invalide : Not a zip archive");

    write_file(root() / "empty.docx", "");
    auto const empty = read_docx((root() / "empty.docx").string());
    ASSERT_FALSE(empty);
    // An empty file fails the same way as plain text.
    EXPECT_EQ(empty.error().text, "Archive .docx invalide : Not a zip archive");

    test::write_package_file(root() / "nodoc.docx", { { "word/styles.xml", "<w:styles/>" } });
    auto const no_document = read_docx((root() / "nodoc.docx").string());
    ASSERT_FALSE(no_document);
    EXPECT_EQ(no_document.error().text, "word/document.xml introuvable dans le .docx");

    auto const mismatch = read_body("<w:p><w:r></w:p>");
    ASSERT_FALSE(mismatch);
    // Only the start of the message is checked, because more text follows the tag mismatch.
    EXPECT_EQ(mismatch.error().text.rfind("Erreur XML .docx : Expecting </w:r> found </w:p>", 0), 0u) << mismatch.error().text;
}

// The input ends inside an open paragraph without raising an XML error; that unfinished paragraph
// is left out of the HTML.
TEST_F(DocxReader, ParagraphOpenAtTheEndIsNotWritten)
{
    auto const path = root() / "cut.docx";
    test::write_package_file(path, { { "word/document.xml", "<w:document><w:body><w:p><w:r><w:t>done</w:t></w:r></w:p><w:p><w:r><w:t>cut" } });
    auto result = read_docx(path);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->html, "<p>done</p>\n");
}

// The title is the file name with only its last extension removed, so "Rapport.final.docx" gives
// "Rapport.final".
TEST_F(DocxReader, Title)
{
    auto const path = root() / "Rapport.final.docx";
    test::write_package_file(path, { { "word/document.xml", "<w:document/>" } });
    auto result = read_docx(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Rapport.final");
    EXPECT_EQ(result->html, "<p></p>");
}

} // namespace
} // namespace vone::docs
