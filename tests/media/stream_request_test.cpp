/*
 * Exercises the pure helpers behind the local stream server, with no sockets or child processes.
 * The helpers cover choosing the allowed origin, the extension and content-type tables, the access
 * token, parsing a request head, encoding a path and reading it back from a query, building URLs,
 * writing exact response heads, and building ffmpeg's argument list for live playback. Each test
 * feeds a table of inputs and compares every result with an exact expected value, so any change of
 * spelling, order or spacing in the output shows up.
 */
#include "media/live_stream.h"
#include "media/stream_access.h"
#include "media/stream_request.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vone::media;

TEST(StreamAccess, OriginIsAlwaysOneOfOurOwn)
{
    struct Case {
        std::string_view sent;
        std::string_view chosen;
    } const cases[] = {
        { "", "vone://localhost" },
        { "vone://localhost", "vone://localhost" },
        { "http://localhost", "http://localhost" },
        { "  HTTPS://LOCALHOST ", "https://localhost" },
        { "HTTP://LOCALHOST:1420", "http://localhost:1420" },
        { "http://localhost:1421", "vone://localhost" },
        { "https://example.org", "vone://localhost" },
        { "null", "vone://localhost" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(choose_origin(c.sent), c.chosen) << c.sent;
}

TEST(StreamAccess, ExtensionsAndContentTypes)
{
    // Duplicates would lower this count, so the list must hold 28 distinct extensions.
    EXPECT_EQ(std::set<std::string_view>(STREAM_EXTENSIONS.begin(), STREAM_EXTENSIONS.end()).size(), 28u);
    struct Case {
        std::string_view path;
        bool served;
        std::string_view mime;
    } const cases[] = {
        { "/m/a.mp4", true, "video/mp4" },
        { "/m/song.MP3", true, "audio/mpeg" },
        { "/m/a.M4V", true, "video/mp4" },
        { "/m/a.mkv", true, "video/x-matroska" },
        { "/m/a.mov", true, "video/quicktime" },
        { "/m/a.avi", true, "video/x-msvideo" },
        { "/m/a.wmv", true, "video/x-ms-wmv" },
        { "/m/a.ogv", true, "video/ogg" },
        { "/m/a.webm", true, "video/webm" },
        { "/m/a.wav", true, "audio/wav" },
        { "/m/a.ogg", true, "audio/ogg" },
        { "/m/a.opus", true, "audio/ogg" },
        { "/m/a.m4a", true, "audio/mp4" },
        { "/m/a.aac", true, "audio/mp4" },
        { "/m/a.flac", true, "audio/flac" },
        { "/m/a.ts", true, "application/octet-stream" },
        { "/m/a.m2ts", true, "application/octet-stream" },
        { "/m/a.srt", true, "application/octet-stream" },
        { "/m/a.jpeg", true, "application/octet-stream" },
        { "/m/a.webp", true, "application/octet-stream" },
        { "/m/.mp4", false, "application/octet-stream" },
        { "/m/folder", false, "application/octet-stream" },
        { "/m/notes.txt", false, "application/octet-stream" },
        { "/m/a.mp4/..", false, "application/octet-stream" },
        { "/", false, "application/octet-stream" },
        { "clip.mp4", true, "video/mp4" },
        { "/m/a.\xFFmp4", false, "application/octet-stream" },
    };
    // Matching ignores case ("MP3", "M4V"). Extensions that are served but have no table entry,
    // such as ".ts", ".srt" or ".jpeg", get "application/octet-stream". A bare ".mp4" name, a name
    // with no extension, a path ending in "..", or a non-ASCII byte before the extension is
    // refused. A name without any slash is still accepted.
    for (auto const& c : cases) {
        EXPECT_EQ(has_stream_extension(c.path), c.served) << c.path;
        EXPECT_EQ(media_mime_for_ext(c.path), c.mime) << c.path;
    }
}

TEST(StreamAccess, TokenIsStableHexAndComparedWhole)
{
    // The token must be 32 lower-case hex digits, and each call must return the same object, so it
    // is made once per process.
    auto const& token = media_stream_token();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(&media_stream_token(), &token);
    EXPECT_TRUE(token_matches(token, token));
    auto one_wrong = token;
    // Changes the last digit to another hex digit: 'a' becomes 'b', and anything else becomes 'a'.
    one_wrong[31] = one_wrong[31] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(token_matches(one_wrong, token));
    // Only exact whole equality matches: one extra digit, one missing digit or an empty text must
    // all fail.
    EXPECT_FALSE(token_matches(token + "0", token));
    EXPECT_FALSE(token_matches(token.substr(1), token));
    EXPECT_FALSE(token_matches("", token));
}

TEST(StreamRequest, ReadsMethodTargetAndTheLastRangeAndOrigin)
{
    // These cases show how the head is read. Header names match whatever their case, and spaces
    // around the name and the value are trimmed. When a header repeats, the last Range wins. Bare
    // LF line ends are accepted, and lines without a colon are skipped. A header's value is split
    // at the first colon only, so a colon inside the Origin value stays.
    struct Case {
        std::string_view head;
        std::string_view method;
        std::string_view target;
        std::optional<std::string> range;
        std::optional<std::string> origin;
    } const cases[] = {
        { "GET /stream?a=b HTTP/1.1\r\nRange: bytes=1-2\r\nOrigin: x\r\n\r\n", "GET", "/stream?a=b", "bytes=1-2", "x" },
        { "HEAD / HTTP/1.1\r\nrange:bytes=1-2\r\nRANGE :  bytes=3-4  \r\n\r\n", "HEAD", "/", "bytes=3-4", std::nullopt },
        { "get /x\r\n\r\nRange: bytes=9-\r\n", "get", "/x", "bytes=9-", std::nullopt },
        { "", "GET", "/", std::nullopt, std::nullopt },
        { "OPTIONS\r\n", "OPTIONS", "/", std::nullopt, std::nullopt },
        { "GET / HTTP/1.1\nno colon here\nOrigin:http://localhost:1420:x\n", "GET", "/", std::nullopt,
            "http://localhost:1420:x" },
        { "GET /\xFF HTTP/1.1\r\n\r\n", "GET", "/\xEF\xBF\xBD", std::nullopt, std::nullopt },
    };
    // An empty head defaults to "GET" and "/", and a request line with no target defaults to "/".
    // The method keeps its case ("get"). A byte that is not valid UTF-8 in the target becomes
    // U+FFFD, the three bytes EF BF BD.
    for (auto const& c : cases) {
        auto const request = parse_stream_request(c.head);
        EXPECT_EQ(request.method, c.method) << c.head;
        EXPECT_EQ(request.target, c.target) << c.head;
        EXPECT_EQ(request.range, c.range) << c.head;
        EXPECT_EQ(request.origin, c.origin) << c.head;
    }
}

TEST(StreamRequest, PathEncodingSurvivesTheQueryDecoder)
{
    // Letters, digits, "_", "-" and "." stay as they are. Everything else is percent-encoded byte
    // by byte, including "/", "~", "+" and each UTF-8 byte of "é".
    EXPECT_EQ(encode_stream_path("/home/é a+b~c_d-e.mp4"), "%2Fhome%2F%C3%A9%20a%2Bb%7Ec_d-e.mp4");
    // Spaces, "+", literal "%41" and stray "%", non-Latin text and "&", "=", "?" must all come
    // back unchanged through the query decoder.
    for (std::string_view path : { "/a b/c+d.mp4", "/x/%41%.mkv", "/ü/日本.webm", "rel/a&b=c?.mp4" }) {
        auto const target = "/stream?path=" + encode_stream_path(path) + "&token=t";
        EXPECT_EQ(media_query_param(target, "path"), path);
    }
    // A literal "+" written by hand is a blank.
    EXPECT_EQ(media_query_param("/stream?path=/a+b.mp4", "path"), "/a b.mp4");
    // A parameter that is absent reads as an empty string.
    EXPECT_EQ(media_query_param("/stream?path=/a.mp4", "token"), "");
}

TEST(StreamRequest, CommandUrls)
{
    EXPECT_EQ(stream_url(4321, "/v/a b.mp4", "tok"), "http://127.0.0.1:4321/stream?path=%2Fv%2Fa%20b.mp4&token=tok");
    struct Case {
        double start;
        std::string_view mode;
        std::string_view url;
    } const cases[] = {
        { 12.5, "full", "http://127.0.0.1:80/live?path=a.mkv&t=12.500&mode=full&token=tok" },
        { -3, "FULL", "http://127.0.0.1:80/live?path=a.mkv&t=0.000&mode=audio&token=tok" },
        { 0, "hls", "http://127.0.0.1:80/live?path=a.mkv&t=0.000&mode=audio&token=tok" },
        { 1.0005, "audio", "http://127.0.0.1:80/live?path=a.mkv&t=1.000&mode=audio&token=tok" },
        { 3600.25, "full ", "http://127.0.0.1:80/live?path=a.mkv&t=3600.250&mode=audio&token=tok" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(live_url(80, "a.mkv", c.start, c.mode, "tok"), c.url) << c.start << c.mode;
}

TEST(StreamRequest, HeadsByteForByte)
{
    // In these cases the flag set gives 206 with "Content-Range: bytes 10-19/1000" and a length of
    // 10. The flag clear gives 200 with the whole 1000 bytes and no Content-Range.
    vone::core::ByteRange const whole { false, 0, 999, 1000 };
    vone::core::ByteRange const part { true, 10, 19, 10 };
    EXPECT_EQ(file_head(whole, 1000, "video/mp4", "vone://localhost"),
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 1000\r\nAccept-Ranges: bytes\r\n"
        "Access-Control-Allow-Origin: vone://localhost\r\nVary: Origin\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\n\r\n");
    EXPECT_EQ(file_head(part, 1000, "audio/flac", "http://localhost"),
        "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/flac\r\nContent-Length: 10\r\n"
        "Content-Range: bytes 10-19/1000\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: http://localhost\r\n"
        "Vary: Origin\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
    // The preflight answer allows only the Range request header and the three methods. It has
    // neither a Content-Length nor a Connection line.
    EXPECT_EQ(preflight_head("o"),
        "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: o\r\nVary: Origin\r\n"
        "Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\nAccess-Control-Allow-Headers: Range\r\n"
        "X-Content-Type-Options: nosniff\r\n\r\n");
    EXPECT_EQ(forbidden_head("o"),
        "HTTP/1.1 403 Forbidden\r\nAccess-Control-Allow-Origin: o\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n");
    // Unlike the 403 head, the 404, 503 and 500 heads carry no "Connection: close".
    EXPECT_EQ(not_found_head("o"),
        "HTTP/1.1 404 Not Found\r\nAccess-Control-Allow-Origin: o\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(live_unavailable_head("o"),
        "HTTP/1.1 503 Service Unavailable\r\nAccess-Control-Allow-Origin: o\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(live_failed_head("o"),
        "HTTP/1.1 500 Internal Server Error\r\nAccess-Control-Allow-Origin: o\r\n"
        "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\n\r\n");
    // The live answer has no length: it is sent chunked and must not be cached.
    EXPECT_EQ(live_head("o"),
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccess-Control-Allow-Origin: o\r\nVary: Origin\r\n"
        "X-Content-Type-Options: nosniff\r\nTransfer-Encoding: chunked\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n");
}

TEST(LiveStreamArguments, ByModeAndStartTime)
{
    // The "?" after each map makes the stream optional, so a file without video or audio still
    // runs. In audio mode, video is copied and sound becomes stereo AAC at 192k. Fragmented MP4
    // with an empty moov can be written to "pipe:1", which cannot seek.
    std::vector<std::string> const tail_audio { "-map", "0:v:0?", "-map", "0:a:0?", "-c:v", "copy", "-c:a", "aac",
        "-b:a", "192k", "-ac", "2", "-avoid_negative_ts", "make_zero", "-f", "mp4", "-movflags",
        "frag_keyframe+empty_moov+default_base_moof", "pipe:1" };
    // The input path is prefixed with "file:".
    std::vector<std::string> expected { "-hide_banner", "-loglevel", "error", "-fflags", "+genpts+discardcorrupt",
        "-i", "file:/v/a.mkv" };
    expected.insert(expected.end(), tail_audio.begin(), tail_audio.end());
    EXPECT_EQ(live_stream_arguments("/v/a.mkv", LiveMode::Audio, 0), expected);
    // A start of 0.1 or less adds no seek, so the list is the same as for 0.
    EXPECT_EQ(live_stream_arguments("/v/a.mkv", LiveMode::Audio, 0.1), expected);

    auto const seeking = live_stream_arguments("/v/a.mkv", LiveMode::Audio, 0.1001);
    ASSERT_GE(seeking.size(), 6u);
    // A start just above 0.1 inserts three items right after the first three options and before
    // "-fflags", with the time printed to three decimals.
    EXPECT_EQ(std::vector<std::string>(seeking.begin() + 3, seeking.begin() + 6),
        (std::vector<std::string> { "-noaccurate_seek", "-ss", "0.100" }));
    EXPECT_EQ(seeking.size(), expected.size() + 3);

    auto const full = live_stream_arguments("/v/a.mkv", LiveMode::Full, 75.5);
    std::vector<std::string> const full_video { "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency",
        "-crf", "23", "-pix_fmt", "yuv420p", "-c:a" };
    // Full mode swaps the video copy for a fast low-latency H.264 encode. The 11 items run from
    // the first "-c:v" up to "-c:a".
    auto const at = std::find(full.begin(), full.end(), "-c:v");
    ASSERT_NE(at, full.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 11), full_video);
    // Index 5 is the "-ss" value: the three leading options, then "-noaccurate_seek", "-ss", and
    // the time.
    EXPECT_EQ(full[5], "75.500");
}

} // namespace
