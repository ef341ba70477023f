/*
 * Builds a minimal word-processing package from the editor's blocks and hands its five entries to
 * write_package. Four parts are fixed: content types, two relationship parts and the styles. The
 * fifth is the document part, whose body holds one paragraph per block, in block order, each built
 * by docx_paragraph. The Heading1 to Heading3 styles declared in styles_part are the ones that
 * docx_paragraph refers to by styleId.
 */
#include "docx_writer.h"

#include "ooxml_package.h"
#include "ooxml_text.h"
#include "ooxml_texts.h"
#include "unicode_text.h"

namespace vone::docs {

namespace {

constexpr std::string_view WORDPROCESSING_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The four fixed parts, one element per line as other programs write them.
std::string content_types_part()
{
    return std::string(XML_DECLARATION) + "\n<Types xmlns=\"" + std::string(CONTENT_TYPES_NS) + "\">\n"
        + "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
          "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
          "  <Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
          "  <Override PartName=\"/word/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
          "</Types>";
}

// Builds one bold paragraph style with a colour and a size in half-points, the unit of w:sz, so
// "40" gives 20-point text. The level character goes into both the styleId (Heading1) and the name
// (heading 1).
std::string heading_style(char level, std::string_view color, std::string_view half_points)
{
    return std::string("  <w:style w:type=\"paragraph\" w:styleId=\"Heading") + level + "\"><w:name w:val=\"heading "
        + level + "\"/><w:rPr><w:b/><w:color w:val=\"" + std::string(color) + "\"/><w:sz w:val=\""
        + std::string(half_points) + "\"/></w:rPr></w:style>\n";
}

std::string styles_part()
{
    return std::string(XML_DECLARATION) + "\n<w:styles xmlns:w=\"" + std::string(WORDPROCESSING_NS) + "\">\n"
        + heading_style('1', "1D4ED8", "40") + heading_style('2', "0F172A", "30") + heading_style('3', "334155", "26")
        + "</w:styles>";
}

std::string document_part(std::vector<DocxBlock> const& blocks)
{
    std::string out;
    out.append(XML_DECLARATION).append("<w:document xmlns:w=\"").append(WORDPROCESSING_NS).append("\"><w:body>");
    for (auto const& block : blocks)
        out.append(docx_paragraph(block));
    // Page size and margins are in twentieths of a point: 11906 by 16838 is the A4 page, and each
    // margin of 1440 is one inch.
    out.append(R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
               R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>)");
    out.append("</w:body></w:document>");
    return out;
}

} // namespace

std::string docx_paragraph(DocxBlock const& block)
{
    std::string out = "<w:p>";
    // Only the three heading kinds get a style, and block.kind[1] is the digit, so "h2" refers to
    // Heading2. Every other kind, "li" included, is a plain paragraph.
    if (block.kind == "h1" || block.kind == "h2" || block.kind == "h3")
        out.append("<w:pPr><w:pStyle w:val=\"Heading").append(1, block.kind[1]).append("\"/></w:pPr>");
    out.append("<w:r>");
    // A font made only of white space writes no run properties, so the run keeps the document's
    // default font.
    std::string const font = trim_white_space(block.font);
    if (!font.empty()) {
        std::string const escaped = xml_text(font);
        out.append("<w:rPr><w:rFonts w:ascii=\"").append(escaped).append("\" w:hAnsi=\"").append(escaped).append("\"/></w:rPr>");
    }
    // List items get no numbering: a bullet and a space go before the text. After escaping,
    // xml:space keeps the leading and trailing spaces of the text.
    std::string const text = block.kind == "li" ? "\u2022 " + block.text : block.text;
    out.append("<w:t xml:space=\"preserve\">").append(xml_text(text)).append("</w:t></w:r></w:p>");
    return out;
}

Result<std::uint64_t> write_docx(std::string const& path, std::vector<DocxBlock> blocks)
{
    std::vector<PackageEntry> entries;
    entries.push_back({ "[Content_Types].xml", content_types_part() });
    entries.push_back({ "_rels/.rels", single_relationship_part("officeDocument", "word/document.xml") });
    entries.push_back({ "word/_rels/document.xml.rels", single_relationship_part("styles", "styles.xml") });
    entries.push_back({ "word/styles.xml", styles_part() });
    entries.push_back({ "word/document.xml", document_part(blocks) });
    return write_package(path, std::move(entries), texts::DOCX_CREATE_FAILED);
}

} // namespace vone::docs
