#include "core/http_response.h"

#include "ascii_text.h"
#include "core/fill.h"
#include "core/text_encoding.h"

#include <cstdint>
#include <optional>

namespace vone::core {

namespace {

constexpr std::string_view INVALID_RESPONSE = "Réponse serveur invalide";
constexpr std::string_view BAD_STATUS = "Réponse serveur : {}";
constexpr std::string_view NO_STATUS_LINE = "erreur";

constexpr std::string_view HEAD_END = "\r\n\r\n";
constexpr std::string_view CHUNKED_MARKER = "transfer-encoding: chunked";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The head's first line: lines end at LF, and a CR just before that LF is not part of the line.
std::string_view first_line(std::string_view head)
{
    auto const lf = head.find('\n');
    if (lf == std::string_view::npos)
        return head;
    auto line = head.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool head_announces_chunks(std::string_view head)
{
    // Only ASCII letters are folded: the marker is ASCII, so other bytes can never be part of it.
    std::string lowered(head);
    for (auto& c : lowered)
        c = ascii_lower(c);
    return lowered.find(CHUNKED_MARKER) != std::string::npos;
}

} // namespace

// Only "HTTP/x.y 200" followed by the end of the line or a space is a success. Looking for "200"
// anywhere in the line would take "HTTP/1.1 404 200 things" or a code of "2000" for a success and
// hand an error page to the caller as if it were the document asked for.
bool is_status_200(std::string_view status_line)
{
    auto const space = status_line.find(' ');
    if (space == std::string_view::npos || !status_line.substr(0, space).starts_with("HTTP/"))
        return false;
    auto const rest = status_line.substr(space + 1);
    return rest.starts_with("200") && (rest.size() == 3 || rest[3] == ' ');
}

std::optional<std::uint64_t> parse_chunk_size(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (value > (UINT64_MAX >> 4))
            return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

// Gathers the chunks of a chunked body. Any framing that does not fit (no size line, a size that is
// not a number, a chunk running past the end) ends the body quietly with the chunks read so far;
// the zero-size chunk ends it too, and trailers after it are ignored.
std::string decode_http_chunks(std::string_view body)
{
    std::string out;
    std::size_t position = 0;
    for (;;) {
        auto const line_end = body.find("\r\n", position);
        if (line_end == std::string_view::npos)
            break;
        auto size_field = body.substr(position, line_end - position);
        size_field = trim_ascii(size_field.substr(0, size_field.find(';')));
        auto const size = parse_chunk_size(size_field);
        if (!size || *size == 0)
            break;
        auto const data_start = line_end + 2;
        if (*size > body.size() - data_start)
            break;
        out.append(body.substr(data_start, *size));
        // The CR LF after the data is skipped without being checked.
        position = data_start + *size + 2;
        if (position >= body.size())
            break;
    }
    return out;
}

Result<std::string> parse_http_response(std::string_view response)
{
    auto const head_end = response.find(HEAD_END);
    if (response.size() < HEAD_END.size() || head_end == std::string_view::npos)
        return Error { std::string(INVALID_RESPONSE) };

    auto const head = response.substr(0, head_end);
    auto const status_line = first_line(head);
    if (!is_status_200(status_line)) {
        if (head.empty())
            return Error { fill(BAD_STATUS, NO_STATUS_LINE) };
        return Error { fill(BAD_STATUS, to_lossy_utf8(status_line)) };
    }

    auto const body = response.substr(head_end + HEAD_END.size());
    if (head_announces_chunks(head))
        return decode_http_chunks(body);
    return std::string(body);
}

} // namespace vone::core
