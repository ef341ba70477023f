/*
 * Turns a received request head into a DlnaRequest, maps its raw target to a route and writes the
 * answer heads the server sends. parse_dlna_request splits the text on LF and strips one trailing
 * CR from each line. It takes the method and target from the first line and the four headers from
 * the rest, and a later header line overwrites an earlier one. The head builders share add_line
 * and add_origin_lines, so each head is CRLF lines closed by a blank line and always carries Vary:
 * Origin.
 */
#include "dlna_request.h"

#include "media/stream_access.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "core/path_parts.h"
#include "core/text_encoding.h"

#include <charconv>

namespace vone::lan {

namespace {

using core::is_ascii_space;
using core::trim_ascii;

// The value of a header line when its lower-cased text begins with "{name}:", else nothing.
std::optional<std::string> header_value(std::string_view line, std::string_view lower_line, std::string_view name)
{
    // The size test comes first so that lower_line[name.size()] is in range. For name "host", the
    // line "host" gives nothing (4 <= 4), and "hostname: x" gives nothing because the character
    // after the name is 'n', not ':'.
    if (lower_line.size() <= name.size() || !lower_line.starts_with(name) || lower_line[name.size()] != ':')
        return std::nullopt;
    // The value is cut from the original line, so its case is kept. This relies on the lowered
    // text having the same length as line.
    return std::string(trim_ascii(line.substr(name.size() + 1)));
}

void add_line(std::string& head, std::string_view line)
{
    head.append(line);
    head.append("\r\n");
}

// With no allowed origin, only the Vary line is written.
void add_origin_lines(std::string& head, std::optional<std::string_view> origin)
{
    if (origin)
        add_line(head, fill("Access-Control-Allow-Origin: {}", *origin));
    // The answer differs by Origin, so no cache may give one origin's answer to another.
    add_line(head, "Vary: Origin");
}

} // namespace

DlnaRequest parse_dlna_request(std::string_view raw)
{
    // Each line view points into text, which lives until the return; the request keeps copies, not
    // views.
    auto const text = core::to_lossy_utf8(raw);
    DlnaRequest request;
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        // When no LF is left, the remaining piece is taken whole and rest becomes empty, which
        // ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            // Only the first two words are read, so the protocol version is ignored. "GET  /x
            // HTTP/1.1" gives method "GET" and target "/x", with runs of white space skipped.
            std::size_t at = 0;
            std::string_view words[2];
            for (auto& word : words) {
                while (at < line.size() && is_ascii_space(line[at]))
                    ++at;
                auto const start = at;
                while (at < line.size() && !is_ascii_space(line[at]))
                    ++at;
                word = line.substr(start, at - start);
            }
            request.method = std::string(words[0]);
            // An empty target keeps the default "/", so a line holding only a method routes to the
            // page.
            if (!words[1].empty())
                request.target = std::string(words[1]);
            continue;
        }
        auto const lower = core::ascii_lower(line);
        if (auto value = header_value(line, lower, "range"))
            request.range = std::move(value);
        else if (auto value = header_value(line, lower, "origin"))
            request.origin = std::move(value);
        else if (auto value = header_value(line, lower, "host"))
            request.host = std::move(value);
        else if (auto value = header_value(line, lower, "content-length")) {
            std::uint64_t length = 0;
            // The value is already trimmed, so only the end check can fail on trailing text:
            // "12abc" stops at 'a'. An invalid later line clears an earlier valid length.
            auto const [end_of_number, error] = std::from_chars(value->data(), value->data() + value->size(), length);
            if (error == std::errc() && end_of_number == value->data() + value->size())
                request.content_length = length;
            else
                request.content_length.reset();
        }
    }
    return request;
}

std::optional<std::uint64_t> parse_dlna_item_id(std::string_view text)
{
    // from_chars does not take a sign for unsigned types, so "+" is removed by hand. "+" alone
    // then becomes empty and gives nothing, "-5" fails, and a value above 2^64-1 fails as out of
    // range.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t id = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

DlnaRoute dlna_route(std::string_view target)
{
    if (target == "/" || target.starts_with("/?"))
        return { DlnaRouteKind::Page };
    if (target == "/dlna/device.xml")
        return { DlnaRouteKind::DeviceDescription };
    if (target == "/dlna/cds.xml")
        return { DlnaRouteKind::CdsDescription };
    if (target == "/dlna/control")
        return { DlnaRouteKind::Control };
    if (target == "/playlist.m3u")
        return { DlnaRouteKind::Playlist };
    // Once a prefix matches, a bad id gives NotFound without trying the other prefix.
    // "/media/7?t=1" gives Media 7, and "/media/" gives NotFound. The id is not checked against
    // the library here.
    for (auto const& [prefix, kind] : { std::pair { std::string_view("/media/"), DlnaRouteKind::Media },
             std::pair { std::string_view("/transcode/"), DlnaRouteKind::Transcode } }) {
        if (!target.starts_with(prefix))
            continue;
        auto id_text = target.substr(prefix.size());
        id_text = id_text.substr(0, id_text.find('?'));
        if (auto const id = parse_dlna_item_id(id_text))
            return { kind, *id };
        return { DlnaRouteKind::NotFound };
    }
    return { DlnaRouteKind::NotFound };
}

std::optional<std::string_view> dlna_allowed_origin(std::optional<std::string> const& origin)
{
    if (!origin)
        return std::nullopt;
    // The returned view is the entry of FRONT_END_ORIGINS, not the request's text, so it stays
    // valid after the request is gone.
    auto const wanted = core::ascii_lower(trim_ascii(*origin));
    for (auto const allowed : media::FRONT_END_ORIGINS) {
        if (wanted == allowed)
            return allowed;
    }
    return std::nullopt;
}

std::string dlna_response_head(std::string_view status, std::string_view content_type, std::uint64_t length,
    std::optional<std::string_view> origin)
{
    std::string head;
    add_line(head, fill("HTTP/1.1 {}", status));
    add_line(head, fill("Content-Type: {}", content_type));
    add_line(head, fill("Content-Length: {}", length));
    add_origin_lines(head, origin);
    add_line(head, "Connection: close");
    // The empty line ends the head; the body follows directly.
    head.append("\r\n");
    return head;
}

std::string dlna_file_head(core::ByteRange const& range, std::uint64_t size, std::string_view mime,
    std::optional<std::string_view> origin)
{
    std::string head;
    add_line(head, range.partial ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK");
    add_line(head, fill("Content-Type: {}", mime));
    add_line(head, fill("Content-Length: {}", range.length));
    // Content-Range appears only on 206. For example, first 0, last 99 and size 1000 give "bytes
    // 0-99/1000", with Content-Length 100.
    if (range.partial)
        add_line(head, fill("Content-Range: bytes {}-{}/{}", range.first, range.last, size));
    add_line(head, "Accept-Ranges: bytes");
    add_origin_lines(head, origin);
    add_line(head, "transferMode.dlna.org: Streaming");
    add_line(head, "Connection: close");
    head.append("\r\n");
    return head;
}

std::string dlna_transcode_head(std::optional<std::string_view> origin)
{
    std::string head;
    // There is no Content-Length, since ffmpeg's output length is unknown beforehand; chunked
    // encoding marks the end instead.
    add_line(head, "HTTP/1.1 200 OK");
    add_line(head, "Content-Type: video/mp4");
    add_origin_lines(head, origin);
    add_line(head, "Transfer-Encoding: chunked");
    add_line(head, "Connection: close");
    head.append("\r\n");
    return head;
}

std::optional<std::string_view> usable_range(std::optional<std::string> const& range)
{
    // Any other value, such as "items=0-9", is treated as no Range at all.
    if (!range || range->size() < 6 || !range->starts_with("bytes="))
        return std::nullopt;
    return std::string_view(*range);
}

} // namespace vone::lan
