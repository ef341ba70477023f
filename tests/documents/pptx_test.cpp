/*
 * Checks the slide reader and writer: slide numbers parsed from entry names, splitting of a body
 * into lines, and read_pptx on packages built with write_package_file. Slides come back ordered by
 * number, each with a title and a body, along with the document's fonts and a title taken from the
 * file name. A last test writes ten slides and reads them back.
 */
#include "documents/pptx_reader.h"
#include "documents/pptx_writer.h"

#include "core/test_env.h"
#include "package_builder.h"

#include <gtest/gtest.h>

namespace vone::docs {
namespace {

TEST(PptxSlides, NumberFromTheEntryName)
{
    struct Case {
        std::string_view name;
        std::uint64_t number;
    };
    // The number is read from the text between the last "slide" and ".xml", and a leading plus is
    // accepted. Anything that is not a number that fits, such as a minus sign, no digits or twenty
    // digits, yields 0.
    Case const cases[] = {
        { "ppt/slides/slide1.xml", 1 }, { "ppt/slides/slide10.xml", 10 }, { "ppt/slides/slide+7.xml", 7 },
        { "ppt/slides/slideppt/slides/slide3.xml.xml", 3 }, { "ppt/slides/slideX.xml", 0 },
        { "ppt/slides/slide-1.xml", 0 }, { "ppt/slides/slide.xml", 0 }, { "ppt/slides/slide99999999999999999999.xml", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slide_number(c.name), c.number);
    }
}

TEST(PptxSlides, BodyLines)
{
    struct Case {
        std::string_view body;
        std::vector<std::string> lines;
    };
    // CRLF and LF both end a line, while a lone CR stays inside it. A single trailing line feed
    // adds no empty line, but "\n" alone gives one empty line.
    Case const cases[] = {
        { "", {} }, { "\n", { "" } }, { "a\r\nb\r\nc", { "a", "b", "c" } }, { "a\n", { "a" } },
        { "a\n\nb", { "a", "", "b" } }, { "a\rb", { "a\rb" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(body_lines(c.body), c.lines);
}

class PptxReader : public test::TempHome { };

// Wraps the given shape XML in the slide skeleton the reader walks.
std::string slide(std::string const& shapes)
{
    return R"(<p:sld xmlns:a="urn:a" xmlns:p="urn:p"><p:cSld><p:spTree>)" + shapes + "</p:spTree></p:cSld></p:sld>";
}

TEST_F(PptxReader, SlidesInNumberOrderWithTheirTexts)
{
    auto const path = root() / "deck.pptx";
    // Entries are added out of numeric order. A relationships part, a slide with no number and a
    // slide with a broken closing tag are mixed in.
    test::write_package_file(path, {
        { "ppt/slides/slide10.xml", slide("<a:p><a:r><a:t>Dix</a:t></a:r></a:p><a:p><a:r><a:t>deux\r\nlignes</a:t></a:r></a:p>") },
        { "ppt/slides/slide2.xml",
            slide(R"(<a:p><a:r><a:rPr><a:latin typeface="+mj-lt"/></a:rPr><a:t>  </a:t></a:r></a:p>)"
                  R"(<a:p><a:r><a:rPr><a:latin typeface=" Calibri "/><a:ea typeface="Ignored"/></a:rPr><a:t>Title</a:t></a:r></a:p>)"
                  R"(<a:p><a:r><a:t>Hello</a:t></a:r><a:br/><a:r><a:t>world &amp; co</a:t></a:r></a:p>)"
                  R"(<a:p><a:r><a:t>B</a:t><a:latin typeface="Arial"></a:latin></a:r></a:p>)") },
        { "ppt/slides/_rels/slide2.xml.rels", "<Relationships/>" },
        { "ppt/slides/slide1.xml", slide(R"(<a:p><a:r><a:latin typeface="Calibri"/><a:t>Un</a:t></a:r></a:p>)") },
        { "ppt/slides/slideX.xml", slide("") },
        { "ppt/slides/slide3.xml", slide("<a:p><a:r><a:t>Kept</a:t></a:r></a:p><a:p><a:r><a:t>Lost</a:t></a:x>") },
    });
    auto result = read_pptx(path);
    ASSERT_TRUE(result) << result.error().text;
    std::vector<std::pair<std::string, std::string>> got;
    for (auto const& s : result->slides)
        got.emplace_back(s.title, s.body);
    // slideX reads as number 0, sorts first and gets the default title "Diapositive 1". The first
    // non-blank paragraph becomes the title. Runs in a paragraph join with no separator, even
    // across a:br, and paragraphs join with line feeds. Slide 3 keeps the text read before its
    // broken tag.
    std::vector<std::pair<std::string, std::string>> const expected {
        { "Diapositive 1", "" }, { "Un", "" }, { "Title", "Helloworld & co\nB" }, { "Kept", "" }, { "Dix", "deux\nlignes" },
    };
    EXPECT_EQ(got, expected);
    // Only latin typefaces are listed, trimmed and without duplicates. The "+mj-lt" reference, the
    // ea typeface and a latin element placed after a run's text are all left out.
    EXPECT_EQ(result->fonts, (std::vector<std::string> { "Calibri" }));
    EXPECT_EQ(result->title, "deck");
}

TEST_F(PptxReader, EmptyArchiveAndFailures)
{
    test::write_package_file(root() / "none.pptx", { { "ppt/presentation.xml", "<p:presentation/>" } });
    auto empty = read_pptx(root() / "none.pptx");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->slides.empty());
    EXPECT_TRUE(empty->fonts.empty());

    write_file(root() / "bad.pptx", "nope");
    auto const bad = read_pptx((root() / "bad.pptx").string());
    ASSERT_FALSE(bad);
    // Only the message prefix is fixed; the rest comes from the archive reader.
    EXPECT_EQ(bad.error().text.rfind("Archive .pptx invalide : ", 0), 0u);
}

TEST_F(PptxReader, WhatTheWriterWritesReadsBack)
{
    auto const path = root() / "round.pptx";
    std::vector<PptxSlideData> slides;
    for (int i = 1; i <= 10; ++i)
        slides.push_back({ "Titre " + std::to_string(i), i == 1 ? "a\r\nb\n" : "" });
    auto size = write_pptx(path, slides);
    ASSERT_TRUE(size) << size.error().text;
    auto result = read_pptx(path);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->slides.size(), 10u);
    EXPECT_EQ(result->slides[0].body, "a\nb");
    EXPECT_EQ(result->slides[9].title, "Titre 10");
}

} // namespace
} // namespace vone::docs
