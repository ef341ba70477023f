// Requests as the media server reads them: routes, ids, headers, origins and answer heads.
#include "lan/dlna_request.h"
#include "lan/dlna_server.h"

#include <gtest/gtest.h>

namespace {

using namespace vone::lan;

// parse_dlna_item_id takes only decimal digits, with at most one leading '+' and any leading
// zeros, up to UINT64_MAX. Each of these gives nullopt: empty text, a sign alone, a minus, a
// doubled sign, trailing letters, a leading space, and one past UINT64_MAX.
TEST(DlnaRequest, ParsesItemIds)
{
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> id;
    } const cases[] = {
        { "3", 3 }, { "+3", 3 }, { "0", 0 }, { "007", 7 }, { "18446744073709551615", UINT64_MAX },
        { "", std::nullopt }, { "+", std::nullopt }, { "-", std::nullopt }, { "-3", std::nullopt },
        { "++3", std::nullopt }, { "3a", std::nullopt }, { " 3", std::nullopt }, { "abc", std::nullopt },
        { "18446744073709551616", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_dlna_item_id(c.text), c.id) << c.text;
}

// dlna_route works on the target as received, without percent-decoding or case folding, so
// "/media/%33" and "/MEDIA/3" are not found. A query string is tolerated on the page, media and
// transcode routes. The device, CDS, control and playlist paths must match exactly.
TEST(DlnaRequest, RoutesOnTheRawTarget)
{
    struct Case {
        std::string_view target;
        DlnaRouteKind kind;
        // Defaults to 0, so each case without a media or transcode id expects route.id to be 0.
        std::uint64_t id = 0;
    } const cases[] = {
        { "/", DlnaRouteKind::Page },
        { "/?x=1", DlnaRouteKind::Page },
        { "/index.html", DlnaRouteKind::NotFound },
        { "/dlna/device.xml", DlnaRouteKind::DeviceDescription },
        { "/dlna/device.xml?x=1", DlnaRouteKind::NotFound },
        { "/dlna/cds.xml", DlnaRouteKind::CdsDescription },
        { "/dlna/control", DlnaRouteKind::Control },
        { "/dlna/event", DlnaRouteKind::NotFound },
        { "/playlist.m3u", DlnaRouteKind::Playlist },
        { "/playlist.m3u?x=1", DlnaRouteKind::NotFound },
        { "/media/3", DlnaRouteKind::Media, 3 },
        { "/media/+3", DlnaRouteKind::Media, 3 },
        { "/media/3?t=5", DlnaRouteKind::Media, 3 },
        { "/media/0", DlnaRouteKind::Media, 0 },
        { "/media/", DlnaRouteKind::NotFound },
        { "/media/abc", DlnaRouteKind::NotFound },
        { "/media/3/x", DlnaRouteKind::NotFound },
        { "/media/%33", DlnaRouteKind::NotFound },
        { "/transcode/12?x", DlnaRouteKind::Transcode, 12 },
        { "/transcode/", DlnaRouteKind::NotFound },
        { "/MEDIA/3", DlnaRouteKind::NotFound },
    };
    for (auto const& c : cases) {
        auto const route = dlna_route(c.target);
        EXPECT_EQ(route.kind, c.kind) << c.target;
        // Page and NotFound routes must report id 0 as well.
        EXPECT_EQ(route.id, c.id) << c.target;
    }
}

// A header name matches in any case, but only when it sits right against the colon. "Range :" and
// "X-Range" are refused. Values lose surrounding blanks, and a repeated Range keeps the last
// value. The first line is always read as the request line, even when it looks like a header.
TEST(DlnaRequest, RecognisesHeadersOnlyInTheirExactForm)
{
    struct Case {
        std::string_view head;
        std::optional<std::string> range;
    } const cases[] = {
        { "GET /media/1 HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n", "bytes=0-9" },
        { "GET /media/1 HTTP/1.1\r\nRANGE:bytes=5-\r\n\r\n", "bytes=5-" },
        { "GET /media/1 HTTP/1.1\r\nrange:   bytes=1-2  \r\n\r\n", "bytes=1-2" },
        { "GET /media/1 HTTP/1.1\r\nRange : bytes=0-9\r\n\r\n", std::nullopt },
        { "GET /media/1 HTTP/1.1\r\nX-Range: bytes=0-9\r\n\r\n", std::nullopt },
        { "GET /media/1 HTTP/1.1\r\nRange: bytes=0-1\r\nRange: bytes=2-3\r\n\r\n", "bytes=2-3" },
        { "Range: bytes=0-9\r\n\r\n", std::nullopt }, // the request line is never a header
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_dlna_request(c.head).range, c.range) << c.head;

    // Runs of spaces between method, target and version are skipped. The Host value loses its
    // trailing space and keeps its port.
    auto const request = parse_dlna_request(
        "POST   /dlna/control  HTTP/1.1\r\nOrigin: vone://localhost\r\nHOST: 10.0.0.5:8096 \r\nContent-Length: 42\r\n\r\n");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/dlna/control");
    EXPECT_EQ(request.origin, "vone://localhost");
    EXPECT_EQ(request.host, "10.0.0.5:8096");
    EXPECT_EQ(request.content_length, 42u);
    // An empty head still parses: the method is empty, the target defaults to "/", and Host is
    // absent.
    auto const bare = parse_dlna_request("\r\n\r\n");
    EXPECT_EQ(bare.method, "");
    EXPECT_EQ(bare.target, "/");
    EXPECT_EQ(bare.host, std::nullopt);
    // A Content-Length with trailing letters gives no length at all rather than the leading 12.
    EXPECT_EQ(parse_dlna_request("GET / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n").content_length, std::nullopt);
}

// usable_range keeps a value only when it begins with the lower-case "bytes=" prefix. "bytes="
// alone passes, so what follows the prefix is not judged here. "Bytes=", another unit, or no '='
// drops it.
TEST(DlnaRequest, UsesOnlyRangesOfBytes)
{
    struct Case {
        std::optional<std::string> value;
        bool used;
    } const cases[] = {
        { std::nullopt, false }, { "bytes=", true }, { "bytes=0-", true }, { "Bytes=0-", false }, { "items=0-1", false },
        { "bytes", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(usable_range(c.value).has_value(), c.used) << c.value.value_or("(none)");
}

// dlna_allowed_origin trims the value and lower-cases it, then returns the matched origin in its
// canonical form. Near matches are refused: a longer host that starts the same way, a foreign
// host, or the literal "null".
TEST(DlnaRequest, AllowsOnlyTheFrontEndsOrigins)
{
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string_view> allowed;
    } const cases[] = {
        { std::nullopt, std::nullopt },
        { "vone://localhost", "vone://localhost" },
        { " HTTP://LOCALHOST:1420 ", "http://localhost:1420" },
        { "http://evil.example", std::nullopt },
        { "null", std::nullopt },
        { "http://localhost.evil.example", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dlna_allowed_origin(c.origin), c.allowed) << c.origin.value_or("(none)");
}

TEST(DlnaRequest, AnswerHeads)
{
    // Every head ends with Vary: Origin and Connection: close. With no origin given there is no
    // Access-Control-Allow-Origin line.
    EXPECT_EQ(dlna_response_head("404 Not Found", "text/plain", 9, std::nullopt),
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nVary: Origin\r\n"
        "Connection: close\r\n\r\n");
    // The fields read as partial flag, first byte, last byte and length. Bytes 10 to 19 of a
    // 100-byte file are 10 bytes, giving 206, Content-Length 10 and Content-Range "bytes
    // 10-19/100". The allowed origin sits just before Vary.
    vone::core::ByteRange const partial { true, 10, 19, 10 };
    EXPECT_EQ(dlna_file_head(partial, 100, "video/mp4", "vone://localhost"),
        "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nContent-Length: 10\r\n"
        "Content-Range: bytes 10-19/100\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: vone://localhost\r\n"
        "Vary: Origin\r\ntransferMode.dlna.org: Streaming\r\nConnection: close\r\n\r\n");
    // A non-partial range covering 0 to 99 of 100 bytes gives 200 with the full length and no
    // Content-Range.
    vone::core::ByteRange const whole { false, 0, 99, 100 };
    EXPECT_EQ(dlna_file_head(whole, 100, "audio/flac", std::nullopt),
        "HTTP/1.1 200 OK\r\nContent-Type: audio/flac\r\nContent-Length: 100\r\nAccept-Ranges: bytes\r\n"
        "Vary: Origin\r\ntransferMode.dlna.org: Streaming\r\nConnection: close\r\n\r\n");
    // The transcode head states no length; the body goes out chunked because the ffmpeg output
    // size is not known ahead.
    EXPECT_EQ(dlna_transcode_head(std::nullopt),
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nVary: Origin\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n");
}

// The path is prefixed with "file:", so a name that looks like an option or a URL is still read as
// a local file. The expected list fixes the rest: the first video and audio streams if present,
// H.264 ultrafast at CRF 23, stereo AAC at 192k, and fragmented MP4 written to standard output.
TEST(DlnaRequest, TranscodeArgumentsNameTheFileAsAFile)
{
    auto const args = dlna_transcode_arguments("-i http:/x.mkv");
    std::vector<std::string> const expected { "-hide_banner", "-loglevel", "error", "-i", "file:-i http:/x.mkv", "-map",
        "0:v:0?", "-map", "0:a:0?", "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", "23",
        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-f", "mp4", "-movflags",
        "frag_keyframe+empty_moov+default_base_moof", "pipe:1" };
    EXPECT_EQ(args, expected);
}

} // namespace
