/*
 * Text helpers for office XML and for the DOCX reader's HTML: entity escaping, removal of the
 * characters XML 1.0 refuses, CSS string escaping and word counting. xml_text chains the removal
 * and then the escaping.
 */
#include "ooxml_text.h"

#include "unicode_text.h"

#include "core/text_encoding.h"

namespace vone::docs {

namespace {

bool is_forbidden_in_xml(char32_t c)
{
    return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFE || c == 0xFFFF;
}


} // namespace

std::string ooxml_escape_xml(std::string_view text)
{
    std::string out;
    // Leaves one extra byte per eight as room for entities.
    out.reserve(text.size() + text.size() / 8);
    // Works byte by byte. No byte of a multi-byte UTF-8 sequence equals these ASCII characters, so
    // such sequences pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string drop_forbidden_xml_chars(std::string_view text)
{
    // Fast path: valid text with no control other than tab, LF and CR, and no 0xEF byte, is copied
    // as is. 0xEF also leads allowed characters from U+F000 to U+FFFD; those take the slow path
    // and are kept.
    bool clean = core::is_valid_utf8(text);
    if (clean) {
        for (unsigned char c : text) {
            // Every forbidden character is either an ASCII control or U+FFFE/U+FFFF (EF BF BE/BF).
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xEF) {
                clean = false;
                break;
            }
        }
    }
    if (clean)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char32_t c : utf8_code_points(text)) {
        if (!is_forbidden_in_xml(c))
            core::append_utf8(out, c);
    }
    return out;
}

std::string xml_text(std::string_view text) { return ooxml_escape_xml(drop_forbidden_xml_chars(text)); }

std::string css_string_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'')
            out.append("\\27 ");
        else if (c == '\\')
            out.append("\\5c ");
        else
            out.push_back(c);
    }
    return out;
}

std::uint64_t count_words(std::string_view text)
{
    std::uint64_t words = 0;
    bool in_word = false;
    for (char32_t c : utf8_code_points(text)) {
        bool const space = is_white_space(c);
        // Counts each step from white space into non-space: "  two  words " gives 2, and empty
        // text gives 0.
        if (!space && !in_word)
            ++words;
        in_word = !space;
    }
    return words;
}

} // namespace vone::docs
