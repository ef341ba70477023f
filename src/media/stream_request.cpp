#include "stream_request.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "core/path_parts.h"
#include "core/query_decode.h"
#include "core/text_encoding.h"

#include <cmath>
#include <cstdio>

namespace vone::media {

namespace {

using core::is_ascii_space;
using core::trim_ascii;

// The first and second whitespace-separated words of a line.
std::pair<std::optional<std::string>, std::optional<std::string>> first_two_words(std::string_view line)
{
    std::optional<std::string> words[2];
    std::size_t count = 0;
    std::size_t at = 0;
    // Stops after two words or at the end of the line. Missing words stay empty, so "GET" alone
    // gives a method but no target.
    while (count < 2) {
        while (at < line.size() && is_ascii_space(line[at]))
            ++at;
        if (at == line.size())
            break;
        auto const start = at;
        while (at < line.size() && !is_ascii_space(line[at]))
            ++at;
        words[count++] = std::string(line.substr(start, at - start));
    }
    return { words[0], words[1] };
}

std::string head_lines(std::initializer_list<std::string> lines)
{
    std::string head;
    for (auto const& line : lines) {
        head += line;
        head += "\r\n";
    }
    // The extra CRLF after the last header ends the head, and any body follows it.
    head += "\r\n";
    return head;
}

std::string allow_origin(std::string_view origin) { return fill("Access-Control-Allow-Origin: {}", origin); }

} // namespace

StreamRequest parse_stream_request(std::string_view head)
{
    // The bytes are made UTF-8 before parsing, so every field taken from the head is UTF-8 text.
    auto const text = core::to_lossy_utf8(head);
    std::string_view rest = text;
    StreamRequest request;
    auto const first_end = rest.find('\n');
    auto const [method, target] = first_two_words(rest.substr(0, first_end));
    if (method)
        request.method = *method;
    if (target)
        request.target = *target;
    // A head made of a single line has no headers to read.
    if (first_end == std::string_view::npos)
        return request;
    rest.remove_prefix(first_end + 1);
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Lines may end in CRLF or in LF alone.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto const colon = line.find(':');
        // Lines without a colon are skipped. A repeated Range or Origin keeps the last value seen.
        if (colon == std::string_view::npos)
            continue;
        // Header names are compared in lower case, since HTTP treats them without regard to case,
        // while values keep their case.
        auto const name = core::ascii_lower(trim_ascii(line.substr(0, colon)));
        auto const value = std::string(trim_ascii(line.substr(colon + 1)));
        if (name == "range")
            request.range = value;
        else if (name == "origin")
            request.origin = value;
    }
    return request;
}

std::string media_query_param(std::string_view target, std::string_view key)
{
    return core::query_param(target, key).value_or(std::string());
}

std::string encode_stream_path(std::string_view path)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string encoded;
    for (char const c : path) {
        auto const byte = static_cast<unsigned char>(c);
        // Only ASCII letters, digits, "-", "." and "_" are kept. Every other byte, including "/",
        // "~" and each byte of a UTF-8 sequence, becomes %XX in upper case, so "/a b" gives
        // "%2Fa%20b".
        bool const keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_';
        if (keep) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(DIGITS[byte >> 4]);
            encoded.push_back(DIGITS[byte & 0x0F]);
        }
    }
    return encoded;
}

// Any text other than "full", including an empty one, means Audio.
LiveMode live_mode_from_text(std::string_view text) { return text == "full" ? LiveMode::Full : LiveMode::Audio; }

std::string_view live_mode_text(LiveMode mode) { return mode == LiveMode::Full ? "full" : "audio"; }

std::string three_decimals(double seconds)
{
    char buffer[64];
    // Three decimals, rounded: 12.3456 gives "12.346".
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    return buffer;
}

std::string stream_url(std::uint16_t port, std::string_view path, std::string_view token)
{
    // Only the path is percent-encoded; the token goes in as it stands.
    return fill("http://127.0.0.1:{}/stream?path={}&token={}", port, encode_stream_path(path), token);
}

std::string live_url(std::uint16_t port, std::string_view path, double start_sec, std::string_view mode,
    std::string_view token)
{
    // Negative, zero, NaN and infinite start times all become 0, so -5 gives "t=0.000". The mode
    // text is reduced to "full" or "audio" the same way.
    double const start = start_sec > 0 && std::isfinite(start_sec) ? start_sec : 0.0;
    return fill("http://127.0.0.1:{}/live?path={}&t={}&mode={}&token={}", port, encode_stream_path(path),
        three_decimals(start), live_mode_text(live_mode_from_text(mode)), token);
}

std::string file_head(core::ByteRange const& range, std::uint64_t size, std::string_view mime,
    std::string_view origin)
{
    // A whole-file answer is 200 with range.length as Content-Length. A partial one is 206 with
    // Content-Range first-last/size: 100 bytes from 0 of a 1000-byte file gives "bytes 0-99/1000".
    if (!range.partial) {
        return head_lines({ "HTTP/1.1 200 OK", fill("Content-Type: {}", mime),
            fill("Content-Length: {}", range.length), "Accept-Ranges: bytes", allow_origin(origin),
            "Vary: Origin", "X-Content-Type-Options: nosniff", "Connection: close" });
    }
    return head_lines({ "HTTP/1.1 206 Partial Content", fill("Content-Type: {}", mime),
        fill("Content-Length: {}", range.length),
        fill("Content-Range: bytes {}-{}/{}", range.first, range.last, size), "Accept-Ranges: bytes",
        allow_origin(origin), "Vary: Origin", "X-Content-Type-Options: nosniff", "Connection: close" });
}

std::string preflight_head(std::string_view origin)
{
    // Allowing the Range header lets the page's player send byte ranges across origins.
    return head_lines({ "HTTP/1.1 204 No Content", allow_origin(origin), "Vary: Origin",
        "Access-Control-Allow-Methods: GET, HEAD, OPTIONS", "Access-Control-Allow-Headers: Range",
        "X-Content-Type-Options: nosniff" });
}

std::string forbidden_head(std::string_view origin)
{
    return head_lines({ "HTTP/1.1 403 Forbidden", allow_origin(origin), "X-Content-Type-Options: nosniff",
        "Content-Length: 0", "Connection: close" });
}

std::string not_found_head(std::string_view origin)
{
    // This head and the two after it carry no Connection header; serve_live_stream closes the
    // connection right after sending them.
    return head_lines(
        { "HTTP/1.1 404 Not Found", allow_origin(origin), "X-Content-Type-Options: nosniff", "Content-Length: 0" });
}

std::string live_unavailable_head(std::string_view origin)
{
    return head_lines({ "HTTP/1.1 503 Service Unavailable", allow_origin(origin), "X-Content-Type-Options: nosniff",
        "Content-Length: 0" });
}

std::string live_failed_head(std::string_view origin)
{
    return head_lines({ "HTTP/1.1 500 Internal Server Error", allow_origin(origin),
        "X-Content-Type-Options: nosniff", "Content-Length: 0" });
}

std::string live_head(std::string_view origin)
{
    // There is no Content-Length because the chunked body runs until ffmpeg stops writing.
    // "no-store" keeps the player from caching the stream.
    return head_lines({ "HTTP/1.1 200 OK", "Content-Type: video/mp4", allow_origin(origin), "Vary: Origin",
        "X-Content-Type-Options: nosniff", "Transfer-Encoding: chunked", "Cache-Control: no-store",
        "Connection: close" });
}

} // namespace vone::media
