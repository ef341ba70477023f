/*
 * Builds a small presentation package as in-memory XML strings and hands the finished parts to
 * write_package. write_pptx numbers the slides from 1 in a single pass and, for each one, adds a
 * content-type override, a slide id, a relationship and the slide part itself, all using the same
 * number so they stay linked. slide_part fills each slide from two fixed boxes, with one paragraph
 * for the title and one paragraph per body line from body_lines. An empty slide list is first
 * turned into a single slide that carries the default title.
 */
#include "pptx_writer.h"

#include "ooxml_package.h"
#include "ooxml_text.h"
#include "ooxml_texts.h"

namespace vone::docs {

namespace {

// These namespaces become the "a:" and "p:" prefixes that the slide and presentation parts below
// rely on.
constexpr std::string_view DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view PRESENTATION_NS = "http://schemas.openxmlformats.org/presentationml/2006/main";

// Every field is text that is pasted unchanged into attributes: id and name into cNvPr, x and y
// into a:off, cx and cy into a:ext.
struct Box {
    std::string_view id, name, x, y, cx, cy;
};

// The title box takes id 2 and the body box id 3, while slide_part gives the group shape id 1, so
// the three ids within a slide stay distinct.
constexpr Box TITLE_BOX { "2", "Titre", "685800", "548640", "10820400", "1143000" };
constexpr Box BODY_BOX { "3", "Corps", "685800", "1900000", "10820400", "4400000" };

// The paragraphs must already be escaped XML, because they are appended as they stand inside
// txBody.
std::string shape(Box const& box, std::string const& paragraphs)
{
    std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"";
    out.append(box.id).append("\" name=\"").append(box.name).append("\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>");
    out.append("<p:spPr><a:xfrm><a:off x=\"").append(box.x).append("\" y=\"").append(box.y).append("\"/><a:ext cx=\"");
    out.append(box.cx).append("\" cy=\"").append(box.cy).append("\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>");
    out.append("<p:txBody><a:bodyPr/><a:lstStyle/>").append(paragraphs).append("</p:txBody></p:sp>");
    return out;
}

std::string slide_part(PptxSlideData const& slide)
{
    // The title is a single bold run at size 3600, escaped with xml_text; an empty title still
    // gives a paragraph holding an empty run.
    std::string const title = "<a:p><a:r><a:rPr lang=\"fr-FR\" sz=\"3600\" b=\"1\"/><a:t>" + xml_text(slide.title) + "</a:t></a:r></a:p>";
    std::string body;
    // Each body line becomes its own paragraph at size 2200, so "a\r\nb" gives two paragraphs.
    for (auto const& line : body_lines(slide.body))
        body.append("<a:p><a:r><a:rPr lang=\"fr-FR\" sz=\"2200\"/><a:t>").append(xml_text(line)).append("</a:t></a:r></a:p>");
    // An empty body produces no lines, so one empty paragraph is put in its place to keep at least
    // one paragraph in the body box.
    if (body.empty())
        body = "<a:p/>";
    // The group shape's properties come first, followed by the title shape and then the body
    // shape.
    return std::string(XML_DECLARATION) + "<p:sld xmlns:a=\"" + std::string(DRAWING_NS) + "\" xmlns:p=\""
        + std::string(PRESENTATION_NS) + "\"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
        + "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" + shape(TITLE_BOX, title) + shape(BODY_BOX, body)
        + "</p:spTree></p:cSld></p:sld>";
}

} // namespace

// Worked trace for "a\r\nb\n": the first line feed is at 3, so "a\r" is trimmed to "a"; the next
// is at 5, giving "b"; then start is 6, which equals the size, so no empty last line is added. An
// empty body gives no lines, and "\n\n" gives two empty lines.
std::vector<std::string> body_lines(std::string_view body)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('\n', start);
        std::string_view line = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A carriage return is dropped only when a line feed follows it, so a final "a\r" with no
        // line feed keeps its "\r".
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

Result<std::uint64_t> write_pptx(std::string const& path, std::vector<PptxSlideData> slides)
{
    // Because slides is taken by value, the default slide is added to this copy and the caller's
    // vector is left as it was.
    if (slides.empty())
        slides.push_back({ std::string(texts::PPTX_NEW_TITLE), {} });

    std::string overrides, slide_ids, relationships;
    std::vector<PackageEntry> entries;
    // i starts at 1 because the same number names the part, its override, its rId and its
    // relationship target, and all four must agree; the slide id is 255 + i, so the first slide
    // gets 256 and the second 257.
    for (std::size_t i = 1; i <= slides.size(); ++i) {
        auto const number = std::to_string(i);
        overrides.append("<Override PartName=\"/ppt/slides/slide" + number
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>");
        slide_ids.append("<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + number + "\"/>");
        relationships.append("<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(RELATIONSHIP_TYPE_BASE)
            + "slide\" Target=\"slides/slide" + number + ".xml\"/>");
        // i is 1-based, so the slide data is taken from i - 1.
        entries.push_back({ "ppt/slides/slide" + number + ".xml", slide_part(slides[i - 1]) });
    }

    std::string const declaration(XML_DECLARATION);
    // The content types part joins the shared defaults, the override for the presentation part and
    // the per-slide overrides built in the loop.
    entries.push_back({ "[Content_Types].xml",
        declaration + "<Types xmlns=\"" + std::string(CONTENT_TYPES_NS) + "\">" + std::string(CONTENT_TYPE_DEFAULTS)
            + "<Override PartName=\"/ppt/presentation.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
            + overrides + "</Types>" });
    // The package-level relationship points to ppt/presentation.xml as the office document.
    entries.push_back({ "_rels/.rels", single_relationship_part("officeDocument", "ppt/presentation.xml") });
    // The slide size 12192000 by 6858000 has the ratio 1.777…, which is 16:9; the slide ids are
    // listed in slide order.
    entries.push_back({ "ppt/presentation.xml",
        declaration + "<p:presentation xmlns:p=\"" + std::string(PRESENTATION_NS) + "\" xmlns:r=\""
            + std::string(OFFICE_RELATIONSHIPS_NS) + "\"><p:sldIdLst>" + slide_ids
            + "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
              "</p:presentation>" });
    // Relationship targets here are relative to ppt/, which is why the loop writes
    // "slides/slideN.xml".
    entries.push_back({ "ppt/_rels/presentation.xml.rels",
        declaration + "<Relationships xmlns=\"" + std::string(PACKAGE_RELATIONSHIPS_NS) + "\">" + relationships
            + "</Relationships>" });
    // The entries are moved into write_package, which either returns its result or fails with the
    // creation error text.
    return write_package(path, std::move(entries), texts::PPTX_CREATE_FAILED);
}

} // namespace vone::docs
