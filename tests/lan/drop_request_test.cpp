// The transfer server's request parsing and answer templates, on plain bytes.
#include "lan/drop_request.h"

#include <gtest/gtest.h>

namespace {

using namespace vone::lan;

// parse_drop_number gives 0 for anything but plain decimal digits with at most one leading '+'.
// That covers negatives, hex, inner spaces, trailing letters, and overflow past UINT64_MAX. A
// result of 0 therefore means missing, invalid or truly zero alike.
TEST(DropNumber, ContentLengthValues)
{
    struct Case {
        std::string text;
        std::uint64_t expected;
    } const cases[] = {
        { "12", 12 }, { "+12", 12 }, { "0", 0 }, { "-1", 0 }, { "abc", 0 }, { "", 0 }, { "+", 0 }, { "++1", 0 },
        { "1 2", 0 }, { "12a", 0 }, { "1073741825", 1073741825 }, { "18446744073709551615", 18446744073709551615ULL },
        { "18446744073709551616", 0 }, { "0x10", 0 }, { "007", 7 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_drop_number(c.text), c.expected);
    }
}

// The query starts after the first '?', so "name=a?b" keeps its second mark. Header names match in
// any case, values are trimmed, and a later duplicate replaces an earlier one. Bare "\n" line ends
// work, and the method keeps the case it was sent in. An empty head or a lone method falls back to
// GET and "/". A line without a colon is skipped.
TEST(DropRequestHead, LinesAndHeaders)
{
    using Text = std::optional<std::string>;
    struct Case {
        std::string head;
        std::string method, path, query;
        std::uint64_t length;
        // Host and origin default to nullopt, so a case that leaves them out expects those headers
        // to be absent.
        Text host = std::nullopt, origin = std::nullopt;
    } const cases[] = {
        { "GET /?pin=1234 HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/", "pin=1234", 0, "x" },
        { "POST /upload?pin=1&name=a?b HTTP/1.1\r\nContent-Length: +12\r\n\r\n", "POST", "/upload", "pin=1&name=a?b", 12 },
        { "POST /api/note HTTP/1.1\r\ncontent-LENGTH:  7 \r\nContent-Length: 9\r\n\r\n", "POST", "/api/note", "", 9 },
        { "post   /x   extra words\n\n", "post", "/x", "", 0 },
        { "\r\n\r\n", "GET", "/", "", 0 },
        { "GET\r\n\r\n", "GET", "/", "", 0 },
        { "GET /a HTTP/1.1\r\nNoColonLine\r\nContent-Length: -5\r\n\r\n", "GET", "/a", "", 0 },
        { "POST /a HTTP/1.1\r\nHOST:  10.0.0.2:8098 \r\norigin: http://evil.example\r\nHost: b\r\n\r\n", "POST", "/a",
            "", 0, "b", "http://evil.example" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.head);
        auto const request = parse_drop_request(c.head);
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.content_length, c.length);
        EXPECT_EQ(request.host, c.host);
        EXPECT_EQ(request.origin, c.origin);
    }
}

// Letters, digits, '-', '_', '.' and space pass through. Every other character becomes one '_',
// whatever its UTF-8 length: "é" gives one underscore and each of the two CJK characters gives
// one. CR, LF and the colon are replaced, so no header can be injected. The result is capped at
// 140, as the 150 'a' case shows.
TEST(DownloadFileName, Table)
{
    struct Case {
        std::string name, expected;
    } const cases[] = {
        { "résumé (final).pdf", "r_sum_ _final_.pdf" },
        { "say \"hi\".txt", "say _hi_.txt" },
        { "a-b_c.d 9", "a-b_c.d 9" },
        { "line\r\nX-Injected: 1", "line__X-Injected_ 1" },
        { "日本.txt", "__.txt" },
        { std::string(150, 'a'), std::string(140, 'a') },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(download_file_name(c.name), c.expected);
    }
    std::string accented;
    for (int i = 0; i < 150; ++i)
        accented += "é";
    // 150 two-byte letters, 300 bytes in all, give 140 underscores. A 140-byte cut would have left
    // only 70 letters, so the cap counts characters, not input bytes.
    EXPECT_EQ(download_file_name(accented), std::string(140, '_'));
}

// Both heads are compared byte for byte. The generic head always sends no-store, nosniff, DENY
// framing, no-referrer and a same-origin CSP. The download head forces an attachment with the
// cleaned name in quotes.
TEST(DropTemplates, ExactBytes)
{
    // Content-Length 9 is the length of the "Not Found" body the server pairs with this head.
    EXPECT_EQ(drop_response_head("404 Not Found", "text/plain", 9),
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nReferrer-Policy: no-referrer\r\n"
        "Content-Security-Policy: default-src 'self' 'unsafe-inline'\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(drop_download_head(1234, "a_b.pdf"),
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1234\r\n"
        "Content-Disposition: attachment; filename=\"a_b.pdf\"\r\nX-Content-Type-Options: nosniff\r\n"
        "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
}

} // namespace
