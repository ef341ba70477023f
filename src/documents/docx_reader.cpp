#include "docx_reader.h"

#include "elapsed.h"
#include "ooxml_text.h"
#include "ooxml_texts.h"
#include "ordered_names.h"
#include "office_paths.h"
#include "unicode_text.h"
#include "xml_pull_reader.h"
#include "zip_reader.h"

#include "core/fill.h"

namespace vone::docs {

namespace {

// The fonts an rFonts element names, in attribute order: its ascii and hAnsi values, trimmed, the
// empty ones left out. Theme attributes (asciiTheme ...) do not count.
std::vector<std::string> run_fonts(XmlEvent const& event)
{
    std::vector<std::string> fonts;
    for (auto const& attribute : xml_attributes(event)) {
        auto const local = xml_local_name(attribute.name);
        if (local != "ascii" && local != "hAnsi")
            continue;
        auto value = trim_white_space(attribute.value);
        if (!value.empty())
            fonts.push_back(std::move(value));
    }
    return fonts;
}

// The first font of the styles part is the document's default font; every font found is listed. A
// part that is not well-formed keeps what was found before the fault.
std::string scan_styles(std::string_view text, OrderedNames& fonts)
{
    std::string default_font;
    XmlPullReader reader(text);
    for (;;) {
        auto event = reader.next();
        if (!event || event->kind == XmlEventKind::EndOfInput)
            break;
        if ((event->kind != XmlEventKind::Start && event->kind != XmlEventKind::Empty) || xml_local_name(event->name) != "rFonts")
            continue;
        for (auto const& font : run_fonts(*event)) {
            if (default_font.empty())
                default_font = font;
            fonts.add(font);
        }
    }
    return default_font;
}

std::string_view heading_for_style(std::string_view value, std::string_view current)
{
    std::string const lowered = ascii_lower(value);
    auto const contains = [&](std::string_view part) { return lowered.find(part) != std::string::npos; };
    if (contains("heading1") || contains("titre1") || lowered == "title")
        return "h1";
    if (contains("heading2") || contains("titre2"))
        return "h2";
    if (contains("heading3") || contains("titre3"))
        return "h3";
    return current;
}

// A paragraph being read. Paragraphs nest when a run holds a text box: each paragraph takes a slot in
// the document's lines when it starts and fills it when it ends, so a text box's paragraphs come
// after the paragraph that anchors them, which keeps its own text.
struct OpenParagraph {
    std::string text;
    std::string_view tag = "p";
    std::string font;
    std::size_t slot = 0;
};

class DocumentScan {
public:
    DocumentScan(std::string default_font, OrderedNames& fonts, DocxReadResult& result)
        : m_default_font(std::move(default_font))
        , m_fonts(fonts)
        , m_result(result)
    {
    }

    Result<void> run(std::string_view text)
    {
        XmlPullReader reader(text);
        for (;;) {
            auto event = reader.next();
            if (!event)
                return Error { fill(texts::DOCX_XML_ERROR, event.error().text) };
            if (event->kind == XmlEventKind::EndOfInput) {
                write_lines(text.size() / 2);
                return {};
            }
            if (!skips_alternative(*event))
                handle(*event);
        }
    }

private:
    // Markup compatibility: an mc:AlternateContent offers the same content in several forms, its
    // Choice first and an older form in its Fallback (a text box is written both ways). The first
    // Choice is read; a Fallback after one is skipped, or the text box's text would come twice.
    bool skips_alternative(XmlEvent const& event)
    {
        auto const local = xml_local_name(event.name);
        if (m_skipped_fallbacks > 0) {
            if (local == "Fallback" && event.kind == XmlEventKind::Start)
                ++m_skipped_fallbacks;
            else if (local == "Fallback" && event.kind == XmlEventKind::End)
                --m_skipped_fallbacks;
            return true;
        }
        if (event.kind == XmlEventKind::Start && local == "AlternateContent") {
            m_choice_read.push_back(false);
        } else if (event.kind == XmlEventKind::End && local == "AlternateContent" && !m_choice_read.empty()) {
            m_choice_read.pop_back();
        } else if (event.kind == XmlEventKind::Start && local == "Choice" && !m_choice_read.empty()) {
            m_choice_read.back() = true;
        } else if (event.kind == XmlEventKind::Start && local == "Fallback" && !m_choice_read.empty() && m_choice_read.back()) {
            m_skipped_fallbacks = 1;
            return true;
        }
        return false;
    }

    void handle(XmlEvent const& event)
    {
        auto const local = xml_local_name(event.name);
        switch (event.kind) {
        case XmlEventKind::Start:
            if (local == "p") {
                m_open.emplace_back().slot = m_lines.size();
                m_lines.emplace_back();
            } else if (local == "t") {
                m_in_text = m_in_text || !m_open.empty();
            }
            break;
        case XmlEventKind::End:
            if (local == "t")
                m_in_text = false;
            else if (local == "p" && !m_open.empty())
                end_paragraph();
            break;
        case XmlEventKind::Empty:
            // Breaks, fonts and styles count only in their empty-element form.
            if (m_open.empty())
                break;
            if (local == "br") {
                m_open.back().text.push_back('\n');
            } else if (local == "rFonts") {
                for (auto const& font : run_fonts(event)) {
                    m_fonts.add(font);
                    if (m_open.back().font.empty())
                        m_open.back().font = font;
                }
            } else if (local == "pStyle") {
                for (auto const& attribute : xml_attributes(event)) {
                    if (xml_local_name(attribute.name) == "val")
                        m_open.back().tag = heading_for_style(attribute.value, m_open.back().tag);
                }
            }
            break;
        case XmlEventKind::Text:
            // A text with a reference that cannot be resolved is skipped, not an error.
            if (m_in_text && !m_open.empty()) {
                if (auto unescaped = xml_text_content(event.content))
                    m_open.back().text.append(*unescaped);
            }
            break;
        default:
            break;
        }
    }

    // A paragraph whose text is empty after trimming writes nothing and counts for nothing.
    void end_paragraph()
    {
        OpenParagraph const paragraph = std::move(m_open.back());
        m_open.pop_back();
        std::string const trimmed = trim_white_space(paragraph.text);
        if (trimmed.empty())
            return;
        m_result.word_count += count_words(trimmed);
        ++m_result.paragraph_count;

        std::string body;
        for (char c : html_escape_text(trimmed)) {
            if (c == '\n')
                body.append("<br>");
            else
                body.push_back(c);
        }
        std::string const& font = paragraph.font.empty() ? m_default_font : paragraph.font;
        std::string& html = m_lines[paragraph.slot];
        html.append("<").append(paragraph.tag);
        if (!font.empty()) {
            // The font name goes inside a CSS string: its quote and backslash are written as CSS
            // escapes, so a document cannot end the string and add rules of its own.
            html.append(" style=\"font-family:'").append(html_escape_text(css_string_escape(font))).append("', sans-serif;\"");
        }
        html.append(">").append(body).append("</").append(paragraph.tag).append(">\n");
    }

    // Paragraphs still open at the end of the input are not written.
    void write_lines(std::size_t reserve)
    {
        m_result.html.reserve(reserve);
        for (auto const& line : m_lines)
            m_result.html.append(line);
    }

    std::string m_default_font;
    OrderedNames& m_fonts;
    DocxReadResult& m_result;
    std::vector<OpenParagraph> m_open;
    std::vector<std::string> m_lines; // one per paragraph started, in document order
    bool m_in_text = false;
    std::vector<bool> m_choice_read; // per open AlternateContent: whether a Choice was read
    std::size_t m_skipped_fallbacks = 0;
};

} // namespace

Result<DocxReadResult> read_docx(std::string const& path)
{
    auto const start = std::chrono::steady_clock::now();
    DocxReadResult result;
    result.title = document_title(path, texts::DOCX_DEFAULT_TITLE);

    auto const archive = VONE_TRY(ZipReader::open(path, { texts::DOCX_OPEN_FAILED, texts::DOCX_INVALID_ARCHIVE }));
    auto const document_index = archive.find("word/document.xml");
    if (!document_index)
        return Error { std::string(texts::DOCX_DOCUMENT_MISSING) };
    auto document = archive.read_text(*document_index);
    if (document.over_limit)
        return Error { std::string(texts::DOCX_DOCUMENT_TOO_LARGE) };
    if (document.error)
        return *document.error;

    OrderedNames fonts;
    std::string default_font;
    if (auto const styles_index = archive.find("word/styles.xml"))
        default_font = scan_styles(archive.read_text(*styles_index).text, fonts);

    DocumentScan scan(std::move(default_font), fonts, result);
    VONE_TRY_VOID(scan.run(document.text));
    if (result.html.empty())
        result.html = "<p></p>";
    result.fonts = fonts.take();
    result.elapsed_ms = elapsed_ms_since(start);
    return result;
}

} // namespace vone::docs
