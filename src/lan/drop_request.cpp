/*
 * Turns the raw bytes of an HTTP request head into a DropRequest, and builds the fixed response
 * heads and a restricted download name. parse_drop_request walks the head line by line. It takes
 * the method and target from the first line, and from the rest only Content-Length, Host and
 * Origin, with parse_drop_number reading the length. The two head builders only concatenate text.
 * download_file_name keeps only characters that cannot close the quoted filename they are placed
 * in.
 */
#include "drop_request.h"

#include "core/ascii_text.h"
#include "core/text_encoding.h"

#include <charconv>
#include <vector>

namespace vone::lan {

namespace {

using core::is_ascii_space;
using core::trim_ascii;

// Compares byte by byte after folding only A-Z to lower case, so header names match in any case
// while non-ASCII bytes must be identical. Texts of different lengths fail at once.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Splits on runs of ASCII space and drops empty pieces: "GET  /x HTTP/1.1" gives three words. The
// views point into line, which must outlive them.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_ascii_space(line[i]))
            ++i;
        auto const start = i;
        while (i < line.size() && !is_ascii_space(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

std::uint64_t parse_drop_number(std::string_view text)
{
    // Only one leading "+" is removed, so "++1" still starts with "+" afterwards and yields 0.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Rejects empty text and anything not starting with a digit, such as "-3" or " 3".
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return 0;
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow sets an error, and trailing bytes leave end short. So "12abc" and a 21-digit number
    // both give 0, which cannot be told apart from a real 0.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

DropRequest parse_drop_request(std::string_view head_bytes)
{
    // Invalid UTF-8 is replaced before parsing. Every view below points into head, which lives
    // until the function returns.
    auto const head = core::to_lossy_utf8(head_bytes);
    std::string_view rest = head;
    DropRequest request;
    bool first = true;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        // Without a final newline, the last piece is still handled as a line and the loop then
        // ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Strips one CR so that both CRLF and bare LF line endings parse.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The first line, even an empty one, is the request line, and missing words default to GET
        // and "/".
        if (first) {
            first = false;
            auto const parts = words(line);
            request.method = parts.size() > 0 ? std::string(parts[0]) : "GET";
            request.target = parts.size() > 1 ? std::string(parts[1]) : "/";
            // Target "/f?pin=1" gives path "/f" and query "pin=1". Without "?", substr(0, npos)
            // keeps the whole target as path.
            auto const mark = request.target.find('?');
            request.path = request.target.substr(0, mark);
            if (mark != std::string::npos)
                request.query = request.target.substr(mark + 1);
            continue;
        }
        auto const colon = line.find(':');
        // Lines without a colon, including the blank line ending the head, are skipped.
        if (colon == std::string_view::npos)
            continue;
        auto const name = trim_ascii(line.substr(0, colon));
        auto const value = trim_ascii(line.substr(colon + 1));
        // A repeated header overwrites the earlier value, so the last one wins.
        if (equals_ignoring_ascii_case(name, "content-length"))
            request.content_length = parse_drop_number(value);
        else if (equals_ignoring_ascii_case(name, "host"))
            request.host = std::string(value);
        else if (equals_ignoring_ascii_case(name, "origin"))
            request.origin = std::string(value);
    }
    // An empty head never enters the loop, so these defaults keep the request usable.
    if (first) {
        request.method = "GET";
        request.target = request.path = "/";
    }
    return request;
}

std::string drop_response_head(std::string_view status, std::string_view content_type, std::size_t length)
{
    std::string head = "HTTP/1.1 ";
    head += status;
    head += "\r\nContent-Type: ";
    head += content_type;
    // Every answer closes the connection and forbids caching, MIME sniffing and framing.
    head += "\r\nContent-Length: " + std::to_string(length)
        + "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
          "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'self' 'unsafe-inline'\r\n"
          "Connection: close\r\n\r\n";
    return head;
}

std::string drop_download_head(std::uint64_t size, std::string_view file_name)
{
    // Content-Length is the file size, so the body is written separately. The name is inserted
    // between quotes exactly as passed.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + std::to_string(size) + "\r\nContent-Disposition: attachment; filename=\"";
    head += file_name;
    head += "\"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return head;
}

std::string download_file_name(std::string_view name)
{
    std::string out;
    std::size_t characters = 0;
    // Counts characters, not bytes, and stops after 140. A two-byte "é" counts once and becomes a
    // single "_".
    for (std::size_t i = 0; i < name.size() && characters < 140; ++characters) {
        auto const c = static_cast<unsigned char>(name[i]);
        // One character: its lead byte and the continuation bytes after it.
        std::size_t length = 1;
        // Continuation bytes (10xxxxxx) following the lead byte are consumed with it. A stray
        // continuation byte at the start of name becomes a character of its own.
        while (i + length < name.size() && (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80)
            ++length;
        bool const kept = c < 0x80
            && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'
                || c == '.' || c == '_');
        out.push_back(kept ? static_cast<char>(c) : '_');
        i += length;
    }
    return out;
}

} // namespace vone::lan
