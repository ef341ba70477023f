/*
 * Turns message text between three forms: a snippet made of the first words, HTML reduced to plain
 * lines, and plain text escaped for HTML. html_to_plain_text runs a fixed pipeline.
 * html_strip_blocks cuts whole blocks, drop_tags walks what is left one UTF-8 scalar at a time and
 * keeps only text and line breaks, named references are replaced in a set order, numeric
 * references are decoded, and blank lines are dropped. scalar_at is the UTF-8 walker they all
 * share. It never fails, so every loop built on it moves ahead by at least one byte.
 */
#include "mail_text.h"

#include "ascii_text.h"
#include "white_space.h"

#include "core/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vone::mail {

namespace {

// A decoded code point and the number of bytes it took. length starts at 1, so even a default
// Scalar moves a walker forward.
struct Scalar {
    char32_t value = 0;
    std::size_t length = 1;
};

// The scalar value that starts at pos. A byte that does not start a valid sequence counts as one
// character of its own (U+FFFD), so walking a text never stops early.
Scalar scalar_at(std::string_view text, std::size_t pos)
{
    auto const lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    // Example: the bytes C3 A9 give lead & 0x1F = 0x03, then (0x03 << 6) | (0xA9 & 0x3F) = 0xE9,
    // with length 2.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return { 0xFFFD, 1 };
    }
    // A sequence cut off by the end of the text yields U+FFFD for its lead byte only, and each
    // byte after it is then read as a start of its own.
    if (pos + length > text.size())
        return { 0xFFFD, 1 };
    for (std::size_t i = 1; i < length; ++i) {
        auto const next = static_cast<unsigned char>(text[pos + i]);
        // A byte that is not a continuation ends the sequence early. Only the lead is consumed, so
        // the byte that broke the sequence is decoded afresh on the next call.
        if ((next & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        value = (value << 6) | (next & 0x3F);
    }
    return { value, length };
}


char lower_letter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The white-space-separated words of a text.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    // Each pass skips a run of white space, then takes the bytes up to the next white space. A
    // trailing run leaves an empty span, which is not pushed, so "  a  b " gives {"a", "b"}.
    while (pos < text.size()) {
        while (auto const space = white_space_length(text.substr(pos)))
            pos += space;
        auto const start = pos;
        while (pos < text.size() && white_space_length(text.substr(pos)) == 0)
            ++pos;
        if (pos > start)
            out.push_back(text.substr(start, pos - start));
    }
    return out;
}

// Tags whose name stands for a break in the flow of text.
bool is_break_tag(std::string_view name)
{
    static constexpr std::array<std::string_view, 10> BREAKS = { "p", "br", "li", "tr", "h1", "h2", "h3", "h4", "div",
        "blockquote" };
    for (auto const tag : BREAKS) {
        if (name == tag)
            return true;
    }
    return false;
}

bool tag_breaks_line(std::string_view tag_text)
{
    auto const lowered = ascii_lower(trim_white_space(tag_text));
    auto const parts = words(lowered);
    std::string_view name = parts.empty() ? std::string_view() : parts.front();
    // Leading slashes are dropped so closing tags break too: "</P>" lowers to "/p" and then names
    // "p".
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    return is_break_tag(name);
}

// Tags leave nothing but their line breaks; a tag's text is kept to 128 bytes, which is enough to
// read its name.
std::string drop_tags(std::string_view html)
{
    constexpr std::size_t MAX_TAG_TEXT = 128;
    std::string out;
    std::string tag_text;
    bool in_tag = false;
    std::size_t pos = 0;
    // Walking whole scalars keeps multi-byte characters intact in both out and tag_text. A '>'
    // outside a tag is kept as text. A tag never closed before the end is dropped, along with
    // everything after its '<'.
    while (pos < html.size()) {
        auto const scalar = scalar_at(html, pos);
        auto const bytes = html.substr(pos, scalar.length);
        pos += scalar.length;
        if (!in_tag) {
            if (scalar.value == '<') {
                in_tag = true;
                tag_text.clear();
            } else {
                out.append(bytes);
            }
        } else if (scalar.value == '>') {
            in_tag = false;
            if (tag_breaks_line(tag_text))
                out += '\n';
        } else if (tag_text.size() < MAX_TAG_TEXT) {
            tag_text.append(bytes);
        }
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    // Each search resumes after the replaced match, so a replacement that contains from is never
    // rescanned. Replacing "&amp;" in "&amp;amp;" gives "&amp;" in one pass.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out.append(to);
        start = at + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The character of a numeric reference's body ("65", "x41", "+65"), or nothing when it is not one.
std::optional<char32_t> numeric_reference(std::string_view body)
{
    // Refusing bodies longer than 8 characters keeps the digit loop within 32 bits.
    if (body.empty() || body.size() > 8)
        return std::nullopt;
    bool const hex = body.front() == 'x' || body.front() == 'X';
    if (hex)
        body.remove_prefix(1);
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    if (body.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char const c : body) {
        if (hex ? !is_hex_digit(c) : !is_decimal_digit(c))
            return std::nullopt;
        // Example: "x41" loses its x, then 4 * 16 + 1 = 65, which is U+0041. The decimal form
        // "+65" gives the same value.
        std::uint32_t const digit = is_decimal_digit(c) ? c - '0' : lower_letter(c) - 'a' + 10;
        value = value * (hex ? 16 : 10) + digit;
    }
    // Values past U+10FFFF and UTF-16 surrogate values are refused.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

std::string resolve_numeric_references(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const at = text.find("&#", pos);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(pos, at - pos));
        // The body runs to the first ';' after "&#". When no ';' follows, or the body is not a
        // number, "&#" is copied and the scan resumes right after it, so the rest stays as
        // written. "&#65;" becomes "A".
        auto const end = text.find(';', at + 2);
        auto const character = end == std::string_view::npos
            ? std::nullopt
            : numeric_reference(text.substr(at + 2, end - at - 2));
        if (character) {
            core::append_utf8(out, *character);
            pos = end + 1;
        } else {
            out.append("&#");
            pos = at + 2;
        }
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

std::string non_blank_lines(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    // Using <= visits the text after the last line break, even when it is empty; start then lands
    // past the end and stops the loop. Example: "a\n \n b " gives "a\nb".
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto const line = trim_white_space(text.substr(start, end - start));
        if (!line.empty()) {
            if (!out.empty())
                out += '\n';
            out += line;
        }
        start = end + 1;
    }
    return out;
}

} // namespace

std::string collapsed_prefix(std::string_view text, std::size_t max_chars)
{
    std::string joined;
    // Runs of white space become one space, and leading and trailing white space vanish before the
    // cut.
    for (auto const word : words(text)) {
        if (!joined.empty())
            joined += ' ';
        joined.append(word);
    }
    std::size_t pos = 0;
    // Counts scalars, not bytes, so resize cuts on a character boundary. A max_chars of 0 gives an
    // empty string.
    for (std::size_t count = 0; pos < joined.size() && count < max_chars; ++count)
        pos += scalar_at(joined, pos).length;
    joined.resize(pos);
    return joined;
}

std::string html_strip_blocks(std::string_view text, std::string_view open, std::string_view close)
{
    std::string out;
    std::string_view rest = text;
    while (true) {
        // Positions found in the lowered copy are applied to rest, so matching in any case needs
        // the lowering to keep every byte in place. The copy is made again each pass because rest
        // shrinks.
        auto const lowered = ascii_lower(rest);
        auto const at = lowered.find(open);
        if (at == std::string::npos) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, at));
        // The close is searched from the start of the open marker, and a block never closed drops
        // everything after it.
        auto const end = lowered.find(close, at);
        if (end == std::string::npos)
            break;
        rest.remove_prefix(end + close.size());
    }
    return out;
}

std::string html_to_plain_text(std::string_view html)
{
    // Blocks are removed before tags because drop_tags keeps the text between tags and would
    // otherwise leave the contents of style and script in the output.
    auto text = html_strip_blocks(html, "<style", "</style>");
    text = html_strip_blocks(text, "<script", "</script>");
    text = html_strip_blocks(text, "<head", "</head>");
    text = html_strip_blocks(text, "<!--", "-->");
    text = drop_tags(text);
    // The order matters: "&amp;" goes before the others, so "&amp;lt;" ends as "<".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> NAMED = { {
        { "&nbsp;", " " },
        { "&amp;", "&" },
        { "&lt;", "<" },
        { "&gt;", ">" },
        { "&quot;", "\"" },
        { "&#39;", "'" },
        { "&apos;", "'" },
        { "&eacute;", "é" },
        { "&egrave;", "è" },
        { "&ecirc;", "ê" },
        { "&agrave;", "à" },
        { "&ccedil;", "ç" },
    } };
    for (auto const& [reference, character] : NAMED)
        replace_all(text, reference, character);
    // Blank lines are removed last, so the empty lines left by break tags and stripped blocks
    // collapse into single line breaks.
    return non_blank_lines(resolve_numeric_references(text));
}

std::string plain_text_to_html(std::string_view text)
{
    std::string out;
    // The extra eighth is a guess at how much escaping adds; out still grows past it when needed.
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // CR LF makes one <br>, and a lone CR makes one too: "a\r\nb" and "a\rb" both give
        // "a<br>b".
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "<br>";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace vone::mail
