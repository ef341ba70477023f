// The address rules and the reading of one response of the restricted fetch, on plain bytes.
#include "updater/https_fetch.h"

#include <gtest/gtest.h>

#include <string>

using vone::updater::parse_fetch_address;
using vone::updater::read_fetch_response;

TEST(FetchAddress, SchemeHostPortAndPath)
{
    struct Case {
        std::string_view address;
        std::string_view expected; // "host|port|path" or "error: ..."
    };
    Case const cases[] = {
        { "https://www.velmarix.fr/updates/a.json?x=1#f", "www.velmarix.fr|-|/updates/a.json?x=1#f" },
        { "https://www.velmarix.fr", "www.velmarix.fr|-|/" },
        { "https://dl.www.velmarix.fr/a", "dl.www.velmarix.fr|-|/a" },
        { "https://www.velmarix.fr:8443/a", "www.velmarix.fr|8443|/a" },
        { "https://www.velmarix.fr:+8443:9/a", "www.velmarix.fr|8443|/a" },
        { "https://www.velmarix.fr:abc/a", "www.velmarix.fr|-|/a" },
        { "https://www.velmarix.fr:65536/a", "www.velmarix.fr|-|/a" },
        { "http://www.velmarix.fr/a", "error: Seul HTTPS est autorisé pour les mises à jour." },
        { "HTTPS://www.velmarix.fr/a", "error: Seul HTTPS est autorisé pour les mises à jour." },
        { "https://WWW.VELMARIX.FR/a", "error: Serveur de mise à jour non autorisé." },
        { "https://evilwww.velmarix.fr/a", "error: Serveur de mise à jour non autorisé." },
        { "https://www.velmarix.fr.evil.example/a", "error: Serveur de mise à jour non autorisé." },
        { "https://.www.velmarix.fr/a", "error: Serveur de mise à jour non autorisé." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.address);
        auto const target = parse_fetch_address(c.address);
        std::string outcome = "error: ";
        if (target) {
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
    Case const cases[] = {
        { "plain body", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nhello", "body: hello" },
        { "no reason phrase fails", "HTTP/1.1 200\r\n\r\nx", "error: Serveur : HTTP/1.1 200" },
        { "404", "HTTP/1.1 404 Not Found\r\n\r\n", "error: Serveur : HTTP/1.1 404 Not Found" },
        { "no blank line", "HTTP/1.1 200 OK\r\n", "error: Réponse serveur invalide" },
        { "absolute redirect", "HTTP/1.1 301 Moved\r\nLOCATION:  https://x.www.velmarix.fr/B \r\n\r\n",
            "redirect: https://x.www.velmarix.fr/B" },
        { "path redirect keeps the host only", "HTTP/1.1 308 P\r\nLocation: /next?q\r\n\r\n",
            "redirect: https://www.velmarix.fr/next?q" },
        { "first location line wins", "HTTP/1.1 307 T\r\nLocation: /a\r\nLocation: /b\r\n\r\n",
            "redirect: https://www.velmarix.fr/a" },
        { "plain http location", "HTTP/1.1 302 Found\r\nLocation: http://www.velmarix.fr/a\r\n\r\n",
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
        auto const step = read_fetch_response(c.response, "www.velmarix.fr");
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
