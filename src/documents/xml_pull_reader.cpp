/*
 * Pulls events out of XML text held in memory, one per call. next() returns a Text event for a run
 * up to the next "<" and otherwise hands over to read_markup, which tells comments, CDATA, a
 * document type, processing instructions and tags apart and moves m_position past each. m_open
 * holds the names of start tags not yet closed, so each end tag must match the last of them.
 * xml_attributes, xml_text_content and xml_unescape then work on the events: text is normalized
 * and unescaped only when asked for. Events and m_text are string_views into the input, so the
 * text given to the constructor must outlive the reader and every event.
 */
#include "xml_pull_reader.h"

#include "core/fill.h"
#include "core/text_encoding.h"

#include <algorithm>

namespace vone::docs {

namespace {

// Only XML's four white-space characters count; any other control or Unicode space is read as part
// of a name.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix)
{
    // A prefix running past the end of the text compares unequal, since substr returns a shorter
    // view there.
    return text.substr(at, prefix.size()) == prefix;
}

// The offset of the ">" that closes a tag starting at `from`, skipping quoted attribute values.
std::size_t find_tag_end(std::string_view text, std::size_t from)
{
    // Holds the quote that opened a value, so ">" in value="a>b" does not end the tag and the
    // other kind of quote inside does not close it.
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        char const c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    // npos when the input ends inside the tag; read_markup reports it as "Unclosed tag".
    return std::string_view::npos;
}

// The ">" that closes a document type declaration: quotes and the internal subset in brackets may
// hold ">" characters of their own.
std::size_t find_doctype_end(std::string_view text, std::size_t from)
{
    char quote = 0;
    // Bracket depth: in `<!DOCTYPE x [<!ENTITY a "b>">]>`, every ">" before the "]" is passed
    // over.
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        char const c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // Clamped at zero, so a stray "]" cannot keep a later ">" from closing the
            // declaration.
            depth = std::max(0, depth - 1);
        } else if (c == '>' && depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view trim_xml_space(std::string_view text)
{
    while (!text.empty() && is_xml_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_xml_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t name_length(std::string_view text)
{
    std::size_t i = 0;
    // A name ends at white space, "/" or "=": "br/" gives "br" and "xml version" gives "xml".
    while (i < text.size() && !is_xml_space(text[i]) && text[i] != '/' && text[i] != '=')
        ++i;
    return i;
}

bool is_allowed_code_point(unsigned long c)
{
    // The code points XML allows in a document: no surrogates, no U+FFFE or U+FFFF, and only tab,
    // LF and CR among the control characters.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}


std::optional<unsigned long> character_reference(std::string_view body)
{
    // body is what stands between "&#" and ";".
    int base = 10;
    // Only a lower-case "x" marks hexadecimal; "&#X41;" fails because "X" is not a digit.
    if (!body.empty() && body.front() == 'x') {
        base = 16;
        body.remove_prefix(1);
    }
    // At most 8 digits keeps the value within 32 bits in either base, so the sum below cannot
    // overflow even where unsigned long is 32 bits wide.
    if (body.empty() || body.size() > 8)
        return std::nullopt;
    unsigned long value = 0;
    for (char c : body) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // "x41" gives 4 × 16 + 1 = 65, the letter "A".
        value = value * base + static_cast<unsigned long>(digit);
    }
    if (!is_allowed_code_point(value))
        return std::nullopt;
    return value;
}

} // namespace

XmlPullReader::XmlPullReader(std::string_view text)
    : m_text(text)
{
}

Error XmlPullReader::error_at(std::size_t offset, std::string_view what) const
{
    return Error { fill("{} at byte {}", what, std::to_string(offset)) };
}

Result<XmlEvent> XmlPullReader::next()
{
    // Repeated on every later call. Elements still open at this point are not reported.
    if (m_position >= m_text.size())
        return XmlEvent { XmlEventKind::EndOfInput, {}, {}, m_text.size() };
    if (m_text[m_position] != '<') {
        // For "ab<c" at position 0 the event holds "ab" and the position moves to 2.
        auto end = m_text.find('<', m_position);
        if (end == std::string_view::npos)
            end = m_text.size();
        XmlEvent event { XmlEventKind::Text, {}, m_text.substr(m_position, end - m_position), m_position };
        m_position = end;
        return event;
    }
    return read_markup();
}

Result<XmlEvent> XmlPullReader::read_markup()
{
    std::size_t const start = m_position;
    // The search for the closing text starts after the opener, so "<!-->" is not closed by its own
    // dashes. Errors name the offset where the markup began.
    auto const section = [&](XmlEventKind kind, std::string_view open, std::string_view close,
                             std::string_view unclosed) -> Result<XmlEvent> {
        auto const end = m_text.find(close, start + open.size());
        if (end == std::string_view::npos)
            return error_at(start, unclosed);
        m_position = end + close.size();
        return XmlEvent { kind, {}, m_text.substr(start + open.size(), end - start - open.size()), start };
    };

    if (starts_with_at(m_text, start, "<!--"))
        return section(XmlEventKind::Comment, "<!--", "-->", "Unclosed comment");
    if (starts_with_at(m_text, start, "<![CDATA["))
        return section(XmlEventKind::CData, "<![CDATA[", "]]>", "Unclosed CDATA section");
    if (starts_with_at(m_text, start, "<!DOCTYPE")) {
        // 9 is the length of "<!DOCTYPE".
        auto const end = find_doctype_end(m_text, start + 9);
        if (end == std::string_view::npos)
            return error_at(start, "Unclosed document type declaration");
        m_position = end + 1;
        return XmlEvent { XmlEventKind::Doctype, {}, trim_xml_space(m_text.substr(start + 9, end - start - 9)), start };
    }
    // Any other "<!" form, such as "<!ELEMENT" outside a document type, stops the reading.
    if (starts_with_at(m_text, start, "<!"))
        return error_at(start, "Unknown markup after \"<!\"");
    if (starts_with_at(m_text, start, "<?")) {
        auto event = VONE_TRY(section(XmlEventKind::ProcessingInstruction, "<?", "?>", "Unclosed processing instruction"));
        // For `<?xml version="1.0"?>` the target is "xml", which makes a Declaration with content
        // `version="1.0"`.
        auto const target_length = name_length(event.content);
        event.name = event.content.substr(0, target_length);
        if (event.name.empty())
            return error_at(start, "Processing instruction without a target");
        if (event.name == "xml")
            event.kind = XmlEventKind::Declaration;
        event.content = trim_xml_space(event.content.substr(target_length));
        return event;
    }

    auto const end = find_tag_end(m_text, start + 1);
    if (end == std::string_view::npos)
        return error_at(start, "Unclosed tag");
    std::string_view inner = m_text.substr(start + 1, end - start - 1);

    if (!inner.empty() && inner.front() == '/') {
        // Trimmed so that "</a >" closes "a". A mismatch leaves m_open and the position as they
        // were.
        auto const name = trim_xml_space(inner.substr(1));
        if (m_open.empty())
            return error_at(start, fill("Unexpected end tag </{}>", name));
        if (m_open.back() != name)
            return error_at(start, fill("Expecting </{}> found </{}>", m_open.back(), name));
        m_open.pop_back();
        m_position = end + 1;
        return XmlEvent { XmlEventKind::End, name, {}, start };
    }

    // For "<a x='1'/>" the content becomes " x='1'", the space included; xml_attributes skips it.
    bool const empty = !inner.empty() && inner.back() == '/';
    if (empty)
        inner.remove_suffix(1);
    auto const length = name_length(inner);
    if (length == 0)
        return error_at(start, "Tag without a name");
    XmlEvent event { empty ? XmlEventKind::Empty : XmlEventKind::Start, inner.substr(0, length), inner.substr(length), start };
    // Only a Start waits for its End; an Empty element never enters m_open.
    if (!empty)
        m_open.push_back(event.name);
    m_position = end + 1;
    return event;
}

std::string_view xml_local_name(std::string_view qualified_name)
{
    auto const colon = qualified_name.find(':');
    // Splits at the first colon only.
    return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::vector<XmlAttribute> xml_attributes(XmlEvent const& event)
{
    std::vector<XmlAttribute> out;
    std::string_view const text = event.content;
    std::size_t i = 0;
    auto const skip_space = [&] {
        while (i < text.size() && is_xml_space(text[i]))
            ++i;
    };
    auto const skip_token = [&] {
        while (i < text.size() && !is_xml_space(text[i]))
            ++i;
    };
    while (true) {
        skip_space();
        if (i >= text.size())
            break;
        std::size_t const name_start = i;
        // A name also stops at a quote, so `a"b"` yields the name "a" with no "=" after it.
        while (i < text.size() && !is_xml_space(text[i]) && text[i] != '=' && text[i] != '"' && text[i] != '\'')
            ++i;
        std::string_view const name = text.substr(name_start, i - name_start);
        skip_space();
        // A name without "=" leaves i on the next word, which is read as a new name.
        if (name.empty() || i >= text.size() || text[i] != '=') {
            // No value: pass over what stands here and go on with the next attribute.
            if (name.empty())
                skip_token();
            continue;
        }
        ++i;
        skip_space();
        if (i >= text.size())
            break;
        char const quote = text[i];
        if (quote != '"' && quote != '\'') {
            // An unquoted value is passed over as one token.
            skip_token();
            continue;
        }
        auto const close = text.find(quote, i + 1);
        if (close == std::string_view::npos)
            break;
        std::string_view const value = text.substr(i + 1, close - i - 1);
        i = close + 1;
        // The first occurrence of a name is the one kept.
        bool const repeated = std::any_of(out.begin(), out.end(), [&](XmlAttribute const& a) { return a.name == name; });
        if (!repeated)
            out.push_back({ name, value });
    }
    return out;
}

std::optional<std::string> xml_unescape(std::string_view raw)
{
    auto amp = raw.find('&');
    // Without "&" the text is copied unchanged.
    if (amp == std::string_view::npos)
        return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (amp != std::string_view::npos) {
        out.append(raw.substr(i, amp - i));
        auto const semicolon = raw.find(';', amp + 1);
        // An "&" with no ";" after it fails the whole text. The name runs to the next ";", so "a &
        // b;" gives " b", which also fails.
        if (semicolon == std::string_view::npos)
            return std::nullopt;
        auto const name = raw.substr(amp + 1, semicolon - amp - 1);
        if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "amp")
            out.push_back('&');
        else if (name == "apos")
            out.push_back('\'');
        else if (name == "quot")
            out.push_back('"');
        else if (!name.empty() && name.front() == '#') {
            auto const code = character_reference(name.substr(1));
            if (!code)
                return std::nullopt;
            // The code point is appended as UTF-8: "&#x41;" gives "A", and "A&amp;B" gives "A&B".
            core::append_utf8(out, static_cast<char32_t>(*code));
        } else {
            return std::nullopt;
        }
        i = semicolon + 1;
        amp = raw.find('&', i);
    }
    out.append(raw.substr(i));
    return out;
}

std::optional<std::string> xml_text_content(std::string_view raw)
{
    auto carriage_return = raw.find('\r');
    if (carriage_return == std::string_view::npos)
        return xml_unescape(raw);
    std::string lines;
    lines.reserve(raw.size());
    std::size_t i = 0;
    while (carriage_return != std::string_view::npos) {
        // "a\r\nb\rc" becomes "a\nb\nc". Line ends are normalized before unescaping, so "&#13;"
        // still yields a CR.
        lines.append(raw.substr(i, carriage_return - i)).push_back('\n');
        i = carriage_return + 1;
        if (i < raw.size() && raw[i] == '\n')
            ++i;
        carriage_return = raw.find('\r', i);
    }
    lines.append(raw.substr(i));
    return xml_unescape(lines);
}

} // namespace vone::docs
