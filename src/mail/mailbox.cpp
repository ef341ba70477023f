#include "mailbox.h"

#include <optional>

namespace vone::mail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view strip_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The "atext" characters of RFC 5322.
bool is_atext(char c)
{
    static constexpr std::string_view SYMBOLS = "!#$%&'*+-/=?^_`{|}~";
    return is_ascii_alnum(c) || SYMBOLS.find(c) != std::string_view::npos;
}

// Names may be written in any language: bytes of UTF-8 sequences count as word characters there.
bool is_name_atext(char c) { return is_atext(c) || static_cast<unsigned char>(c) >= 0x80; }

bool is_dot_atom(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            if (text[i + 1] == '.')
                return false;
        } else if (!is_atext(text[i])) {
            return false;
        }
    }
    return true;
}

// The length of the quoted string that starts text (with both quotes), or nothing when it is not one.
// Escaped characters and anything printable besides the quote and the backslash are allowed; line
// breaks are not.
std::optional<std::size_t> quoted_string_length(std::string_view text, bool allow_utf8)
{
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1;
        if (c == '\r' || c == '\n' || c == 0 || (c >= 0x80 && !allow_utf8))
            return std::nullopt;
        if (c == '\\') {
            if (++i >= text.size() || text[i] == '\r' || text[i] == '\n')
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string unquote(std::string_view quoted)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\')
            ++i;
        out += quoted[i];
    }
    return out;
}

bool is_local_part(std::string_view text)
{
    if (auto length = quoted_string_length(text, false))
        return *length == text.size();
    return is_dot_atom(text);
}

bool is_label(std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label) {
        if (!is_ascii_alnum(c) && c != '-')
            return false;
    }
    return true;
}

bool is_domain(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        // An address literal: printable ASCII without brackets or backslash inside.
        for (char c : text.substr(1, text.size() - 2)) {
            if (c <= ' ' || c > '~' || c == '[' || c == ']' || c == '\\')
                return false;
        }
        return text.size() > 2;
    }
    if (text.empty() || text.size() > 253)
        return false;
    std::size_t at = 0;
    while (true) {
        auto const dot = text.find('.', at);
        auto const label = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        if (!is_label(label))
            return false;
        if (dot == std::string_view::npos)
            return true;
        at = dot + 1;
    }
}

// The position of the last "@" outside a quoted local part, or npos.
std::size_t find_at_sign(std::string_view address)
{
    if (auto length = quoted_string_length(address, false)) {
        if (*length < address.size() && address[*length] == '@')
            return *length;
    }
    return address.rfind('@');
}

Result<Mailbox> parse_address(std::string_view address)
{
    auto const at = find_at_sign(address);
    if (at == std::string_view::npos)
        return Error { std::string(INVALID_INPUT) };
    auto const local = address.substr(0, at);
    auto const domain = address.substr(at + 1);
    if (!is_local_part(local))
        return Error { std::string(INVALID_EMAIL_USER) };
    if (!is_domain(domain))
        return Error { std::string(INVALID_EMAIL_DOMAIN) };
    return Mailbox { {}, std::string(address) };
}

// A phrase of words (atoms and quoted strings, "." accepted among them) separated by blanks, or
// nothing when text is not one. The words are joined by one space.
std::optional<std::string> parse_phrase(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    bool any = false;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        if (any && !out.empty() && !out.ends_with(' '))
            out += ' ';
        if (text[i] == '"') {
            auto const length = quoted_string_length(text.substr(i), true);
            if (!length)
                return std::nullopt;
            out += unquote(text.substr(i, *length));
            i += *length;
        } else {
            auto const start = i;
            while (i < text.size() && (is_name_atext(text[i]) || text[i] == '.'))
                ++i;
            if (i == start)
                return std::nullopt;
            out.append(text.substr(start, i - start));
        }
        any = true;
    }
    if (!any)
        return std::nullopt;
    return out;
}

} // namespace

std::string_view Mailbox::domain() const
{
    auto const at = address.rfind('@');
    return at == std::string::npos ? std::string_view() : std::string_view(address).substr(at + 1);
}

Result<Mailbox> parse_mailbox(std::string_view text)
{
    auto const input = strip_blanks(text);
    if (input.empty())
        return Error { std::string(INVALID_INPUT) };
    if (input.back() != '>')
        return parse_address(input);

    // "name <address>": the angle bracket that opens the address is the last "<" of the text,
    // since neither a local part nor a domain may hold one.
    auto const open = input.rfind('<');
    if (open == std::string_view::npos)
        return Error { std::string(INVALID_INPUT) };
    auto const name_text = strip_blanks(input.substr(0, open));
    std::string name;
    if (!name_text.empty()) {
        auto phrase = parse_phrase(name_text);
        if (!phrase)
            return Error { std::string(INVALID_INPUT) };
        name = std::move(*phrase);
    }
    auto mailbox = parse_address(input.substr(open + 1, input.size() - open - 2));
    if (!mailbox)
        return mailbox;
    mailbox->name = std::move(name);
    return mailbox;
}

std::string quote_display_name(std::string_view name)
{
    bool plain = true;
    for (char c : name) {
        if (!is_name_atext(c) && c != '.' && c != ' ' && c != '\t')
            plain = false;
    }
    if (plain)
        return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace vone::mail
