// The address rules and the reading of one response of the restricted fetch, on plain bytes.
#include "updater/https_fetch.h"

#include <gtest/gtest.h>

#include <string>

using vone::updater::parse_fetch_address;
using vone::updater::read_fetch_response;

TEST(FetchAddress, SchemeHostPortAndPath)
{
    // A result is written as "host|port|path", with "-" when the address names no port.
    struct Case {
        std::string_view address;
        std::string_view expected; // "host|port|path" or "error: ..."
    };
    Case const cases[] = {
        { "https://www.velmarix.example/updates/a.json?x=1#f", "www.velmarix.example|-|/updates/a.json?x=1#f" },
        { "https://www.velmarix.example", "www.velmarix.example|-|/" },
        { "https://dl.www.velmarix.example/a", "dl.www.velmarix.example|-|/a" },
        { "https://www.velmarix.example:8443/a", "www.velmarix.example|8443|/a" },
        { "https://www.velmarix.example:+8443:9/a", "www.velmarix.example|8443|/a" },
        { "https://www.velmarix.example:abc/a", "www.velmarix.example|-|/a" },
        { "https://www.velmarix.example:65536/a", "www.velmarix.example|-|/a" },
        { "http://www.velmarix.example/a", "error: Seul HTTPS est autorisé pour les mises à jour." },
        { "HTTPS://www.velmarix.example/a", "error: Seul HTTPS est autorisé pour les mises à jour." },
        { "https://WWW.VELMARIX.EXAMPLE/a", "error: Serveur de mise à jour non autorisé." },
        // Only letters, digits, "." and "-": anything else is refused before the name is looked up.
        { "https://evil.example?.www.velmarix.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://evil.example%2f.www.velmarix.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://user@www.velmarix.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://www.velmarix.example\xc3\xa9/a", "error: Serveur de mise à jour non autorisé." },
        { "https://evilwww.velmarix.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://www.velmarix.example.evil.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://.www.velmarix.example/a", "error: Serveur de mise à jour non autorisé." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.address);
        auto const target = parse_fetch_address(c.address);
        std::string outcome = "error: ";
        if (target) {
            // port is optional, and its absence prints as "-".
            outcome = target->host + "|" + (target->port ? std::to_string(*target->port) : "-") + "|" + target->path;
        } else {
            outcome += target.error().text;
        }
        EXPECT_EQ(outcome, c.expected);
    }
}

TEST(FetchResponse, RedirectsStatusAndChunks)
{
    struct Case {
        std::string_view name;
        std::string_view response;
        std::string_view expected; // "body: ...", "redirect: ..." or "error: ..."
    };
    // Content-Length is not enforced, so "Content-Length: 1" still returns all of "hello". The
    // status must be exactly one three-digit word after the protocol, which makes "2000" an error.
    // A failing status is reported with its whole status line.
    Case const cases[] = {
        { "plain body", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nhello", "body: hello" },
        { "no reason phrase", "HTTP/1.1 200\r\n\r\nx", "body: x" },
        // The status code is the word after the protocol; a code later in the line means nothing.
        { "500 naming 200", "HTTP/1.1 500 Internal 200 x\r\n\r\nerror page", "error: Serveur : HTTP/1.1 500 Internal 200 x" },
        { "2000", "HTTP/1.1 2000 OK\r\n\r\nx", "error: Serveur : HTTP/1.1 2000 OK" },
        { "500 naming 301", "HTTP/1.1 500 Moved 301 x\r\nLocation: /a\r\n\r\n", "error: Serveur : HTTP/1.1 500 Moved 301 x" },
        { "404", "HTTP/1.1 404 Not Found\r\n\r\n", "error: Serveur : HTTP/1.1 404 Not Found" },
        { "no blank line", "HTTP/1.1 200 OK\r\n", "error: Réponse serveur invalide" },
        { "absolute redirect", "HTTP/1.1 301 Moved\r\nLOCATION:  https://x.www.velmarix.example/B \r\n\r\n",
            "redirect: https://x.www.velmarix.example/B" },
        { "path redirect keeps the host only", "HTTP/1.1 308 P\r\nLocation: /next?q\r\n\r\n",
            "redirect: https://www.velmarix.example/next?q" },
        { "first location line wins", "HTTP/1.1 307 T\r\nLocation: /a\r\nLocation: /b\r\n\r\n",
            "redirect: https://www.velmarix.example/a" },
        { "plain http location", "HTTP/1.1 302 Found\r\nLocation: http://www.velmarix.example/a\r\n\r\n",
            "error: Serveur : HTTP/1.1 302 Found" },
        { "303 is not followed", "HTTP/1.1 303 See Other\r\nLocation: /a\r\n\r\n",
            "error: Serveur : HTTP/1.1 303 See Other" },
        { "space before the colon", "HTTP/1.1 302 Found\r\nLocation : /a\r\n\r\n",
            "error: Serveur : HTTP/1.1 302 Found" },
        { "chunks joined, extension dropped", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
                                              "4;ext=1\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n",
            "body: abcdefghi" },
        { "chunked without the space is raw", "HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n1\r\na\r\n0\r\n",
            "body: 1\r\na\r\n0\r\n" },
        { "bad size line ends decoding", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\ncd\r\n",
            "body: ab" },
        { "short last chunk dropped", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\nab\r\n9\r\ncd",
            "body: ab" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The host passed in is the one a relative Location is joined to.
        auto const step = read_fetch_response(c.response, "www.velmarix.example");
        std::string outcome;
        if (!step)
            outcome = "error: " + step.error().text;
        else if (step->redirect)
            outcome = "redirect: " + *step->redirect;
        else
            outcome = "body: " + step->body;
        EXPECT_EQ(outcome, c.expected);
    }
}
