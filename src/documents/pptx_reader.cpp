/*
 * Reads a PPTX package into slide titles, slide bodies and the typefaces named on the slides.
 * read_pptx picks the entries named like slide parts, orders them by the number slide_number
 * extracts, and runs scan_slide on each one. The font list is shared across all slides, so each
 * typeface appears once, at its first appearance. A slide's first non-blank paragraph becomes its
 * title and the remaining paragraphs its body.
 */
#include "pptx_reader.h"

#include "elapsed.h"
#include "office_paths.h"
#include "ooxml_texts.h"
#include "ordered_names.h"
#include "unicode_text.h"
#include "xml_pull_reader.h"
#include "zip_reader.h"

#include "core/fill.h"

#include <algorithm>

namespace vone::docs {

namespace {

constexpr std::string_view SLIDE_PREFIX = "ppt/slides/slide";
constexpr std::string_view SLIDE_SUFFIX = ".xml";

struct SlideEntry {
    // 0 when the name holds no usable number; stable sorting then puts such entries first.
    std::uint64_t number = 0;
    std::string name;
};

// The paragraphs of one slide, in document order, and the typefaces its text names. A part that is
// not well-formed keeps what was found before the fault.
std::vector<std::string> scan_slide(std::string_view text, OrderedNames& fonts)
{
    std::vector<std::string> paragraphs;
    std::string buffer;
    bool in_paragraph = false;
    bool in_text = false;
    XmlPullReader reader(text);
    for (;;) {
        auto event = reader.next();
        if (!event || event->kind == XmlEventKind::EndOfInput)
            return paragraphs;
        auto const local = xml_local_name(event->name);
        switch (event->kind) {
        case XmlEventKind::Start:
            if (local == "p") {
                buffer.clear();
                in_paragraph = true;
            } else if (local == "t") {
                // Text runs count only inside a paragraph; a "t" outside one is skipped.
                in_text = in_text || in_paragraph;
            }
            break;
        case XmlEventKind::End:
            if (local == "t") {
                in_text = false;
            } else if (local == "p") {
                // Paragraphs that hold only white space are dropped, so they neither become a
                // title nor add a body line.
                if (auto trimmed = trim_white_space(buffer); !trimmed.empty())
                    paragraphs.push_back(std::move(trimmed));
                in_paragraph = false;
            }
            break;
        case XmlEventKind::Empty:
            // Only self-closing "latin" elements are read; a typeface on a "latin" element with
            // content is not collected.
            if (local != "latin")
                break;
            for (auto const& attribute : xml_attributes(*event)) {
                if (xml_local_name(attribute.name) != "typeface")
                    continue;
                // "+mj-lt" and "+mn-lt" point to the theme's fonts, which are not read.
                auto typeface = trim_white_space(attribute.value);
                if (!typeface.empty() && typeface.front() != '+')
                    fonts.add(typeface);
            }
            break;
        case XmlEventKind::Text:
            if (in_text) {
                // A chunk whose entities cannot be decoded is left out; the rest of the paragraph
                // is kept.
                if (auto unescaped = xml_text_content(event->content))
                    buffer.append(*unescaped);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

std::uint64_t slide_number(std::string_view name)
{
    // Loops, so repeated prefixes and suffixes are all removed: "ppt/slides/slide12.xml" gives 12,
    // "ppt/slides/slide3.xml.xml" gives 3, and "slide+4.xml" gives 4.
    while (name.starts_with(SLIDE_PREFIX))
        name.remove_prefix(SLIDE_PREFIX.size());
    while (name.ends_with(SLIDE_SUFFIX))
        name.remove_suffix(SLIDE_SUFFIX.size());
    if (!name.empty() && name.front() == '+')
        name.remove_prefix(1);
    if (name.empty())
        return 0;
    std::uint64_t number = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return 0;
        auto const digit = static_cast<std::uint64_t>(c - '0');
        // Overflow gives 0 instead of wrapping. Leading zeros are accepted, so "slide007.xml"
        // gives 7.
        if (number > (UINT64_MAX - digit) / 10)
            return 0;
        number = number * 10 + digit;
    }
    return number;
}

Result<PptxReadResult> read_pptx(std::string const& path)
{
    auto const start = std::chrono::steady_clock::now();
    PptxReadResult result;
    result.title = document_title(path, texts::PPTX_DEFAULT_TITLE);
    auto const archive = VONE_TRY(ZipReader::open(path, { texts::PPTX_OPEN_FAILED, texts::PPTX_INVALID_ARCHIVE }));

    std::vector<SlideEntry> entries;
    for (std::size_t i = 0; i < archive.entry_count(); ++i) {
        auto name = archive.entry_name(i);
        // Names that cannot be read are skipped.
        if (name && name->starts_with(SLIDE_PREFIX) && name->ends_with(SLIDE_SUFFIX))
            entries.push_back({ slide_number(*name), std::move(*name) });
    }
    // Sorts numerically, not lexicographically, so slide2 comes before slide10. The sort is
    // stable, so equal numbers, such as all the zeros, keep their archive order.
    std::stable_sort(entries.begin(), entries.end(), [](auto const& a, auto const& b) { return a.number < b.number; });

    OrderedNames fonts;
    std::uint64_t position = 0;
    for (auto const& entry : entries) {
        ++position;
        auto const index = archive.find(entry.name);
        // An entry that cannot be found again is scanned as empty text, so it gets the default
        // title.
        auto const paragraphs = scan_slide(index ? archive.read_text(*index).text : std::string(), fonts);
        PptxSlideData slide;
        // The title uses the position, not the number in the name: slides named 2, 5 and 9 get
        // positions 1, 2 and 3.
        slide.title = paragraphs.empty() ? fill(texts::PPTX_SLIDE_TITLE, position) : paragraphs.front();
        for (std::size_t i = 1; i < paragraphs.size(); ++i)
            slide.body.append(i > 1 ? "\n" : "").append(paragraphs[i]);
        result.slides.push_back(std::move(slide));
    }
    result.fonts = fonts.take();
    result.elapsed_ms = elapsed_ms_since(start);
    return result;
}

} // namespace vone::docs
