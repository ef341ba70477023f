#include "ooxml_text.h"

#include "unicode_text.h"

#include "core/text_encoding.h"

namespace vone::docs {

namespace {

bool is_forbidden_in_xml(char32_t c)
{
    return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFE || c == 0xFFFF;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string ooxml_escape_xml(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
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
            append_utf8(out, c);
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
        if (!space && !in_word)
            ++words;
        in_word = !space;
    }
    return words;
}

std::string ascii_upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace vone::docs
