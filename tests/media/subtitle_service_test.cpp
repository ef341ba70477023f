// The subtitle commands through the command runner against a real TLS server on loopback standing in
// for the subtitle service (tests/peers/https_server.py with a throw-away certificate authority).
#include "core/command_runner.h"
#include "core/test_env.h"
#include "peers/https_peer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <filesystem>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// Builds a gzip stream in one pass. Window bits of 16 + MAX_WBITS make zlib add the gzip header
// and trailer. A buffer sized by deflateBound lets a single Z_FINISH finish the stream, and the
// string is then cut to total_out.
std::string gzip(std::string const& text)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Runs one command in a fresh runner process and parses its single reply line. With exceptions
// off, a reply that is not JSON becomes a discarded value, so the comparison fails instead of
// throwing.
Json invoke(std::string const& command, Json const& args)
{
    auto const run = vone::test::run_runner({ command, args.dump() });
    return Json::parse(run.line, nullptr, false);
}

class SubtitleService : public vone::test::TempHome {
protected:
    // The peer is built on a folder under the temporary home, and the folder is created right
    // after, so the peer can keep its canned replies and the requests it receives there.
    void SetUp() override
    {
        TempHome::SetUp();
        m_peer = std::make_unique<vone::test::HttpsPeer>(root() / "peer");
        std::filesystem::create_directories(root() / "peer");
    }

    void TearDown() override
    {
        // The peer is reset before the base tear-down, so the server stops while its folder still
        // exists.
        m_peer.reset();
        TempHome::TearDown();
    }

    std::unique_ptr<vone::test::HttpsPeer> m_peer;
};

// The CRLF on both sides makes the match a whole header line, not part of another header's value.
constexpr char SEARCH_HEADER[] = "\r\nX-User-Agent: TemporaryUserAgent\r\n";

} // namespace

TEST_F(SubtitleService, SearchesByHashThenByTitleWhenTheHashGivesNoHit)
{
    auto const video = root() / "films" / "film.mkv";
    write_file(video, std::string(131072, '\0'));
    // The hash search's only hit has no download link and is skipped. That leaves the hash search
    // with no hits, so the title search must follow.
    m_peer->write_reply("by_hash", "HTTP/1.1 200 OK\r\n\r\n[{\"MovieName\": \"sans lien\"}]");
    m_peer->write_reply("by_title",
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
        R"([{"SubDownloadLink": "https://dl.opensubtitles.org/fr/download/1.gz", "MovieName": "Le Dîner",
            "LanguageName": "French", "SubFileName": "diner.srt", "SubRating": "7.0"}])");
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "by_hash", "by_title" }));

    // The query is trimmed before use and the blank language falls back to fre, as the two request
    // paths below show.
    auto const reply = invoke("media_search_subtitles", { { "query", " Le Dîner " }, { "lang", " " }, { "videoPath", video.string() } });
    Json const expected = { { "ok", true },
        { "value",
            Json::array({ { { "title", "Le Dîner" }, { "language", "French" }, { "fileName", "diner.srt" },
                { "rating", "7.0" }, { "downloadUrl", "https://dl.opensubtitles.org/fr/download/1.gz" } } }) } };
    EXPECT_EQ(reply, expected);

    auto const by_hash = m_peer->request("by_hash");
    // 131072 zero bytes add nothing to the hash, so the hash is the size alone, 0x20000, printed
    // as 0000000000020000.
    EXPECT_TRUE(by_hash.starts_with(
        "GET /search/moviebytesize-131072/moviehash-0000000000020000/sublanguageid-fre HTTP/1.1\r\n"))
        << by_hash;
    EXPECT_NE(by_hash.find(SEARCH_HEADER), std::string::npos) << by_hash;
    auto const by_title = m_peer->request("by_title");
    // The title is percent-encoded from its UTF-8 bytes, so î becomes %C3%AE and the space %20.
    EXPECT_TRUE(by_title.starts_with("GET /search/query-Le%20D%C3%AEner/sublanguageid-fre HTTP/1.1\r\n")) << by_title;
    EXPECT_NE(by_title.find(SEARCH_HEADER), std::string::npos) << by_title;
}

TEST_F(SubtitleService, StopsAtTheFirstSearchWithHitsAndDropsFailures)
{
    auto const video = root() / "film.mkv";
    write_file(video, std::string(131072, '\0'));
    // The one hit carries only a link, so every other field takes its fallback: the title from the
    // query, the language from the lang argument, sous-titres.srt as the file name and a dash as
    // the rating.
    m_peer->write_reply("by_hash", "HTTP/1.1 200 OK\r\n\r\n[{\"SubDownloadLink\": \"https://dl.opensubtitles.org/2\"}]");
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "by_hash", "by_title" }));
    auto const reply = invoke("media_search_subtitles", { { "query", "x" }, { "lang", "eng" }, { "videoPath", video.string() } });
    Json const expected = { { "ok", true },
        { "value",
            Json::array({ { { "title", "x" }, { "language", "eng" }, { "fileName", "sous-titres.srt" },
                { "rating", "—" }, { "downloadUrl", "https://dl.opensubtitles.org/2" } } }) } };
    EXPECT_EQ(reply, expected);
    // An empty recorded request means the title search was never sent once the hash search had a
    // hit.
    EXPECT_EQ(m_peer->request("by_title"), "");
}

TEST_F(SubtitleService, SearchFailuresGiveAnEmptyList)
{
    // A server error for the hash, a body that is not an array for the title.
    auto const video = root() / "film.mkv";
    write_file(video, std::string(131072, '\0'));
    m_peer->write_reply("by_hash", "HTTP/1.1 503 Service Unavailable\r\n\r\n[]");
    m_peer->write_reply("by_title", "HTTP/1.1 200 OK\r\n\r\n{\"data\": []}");
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "by_hash", "by_title" }));
    auto const reply = invoke("media_search_subtitles", { { "query", "x" }, { "lang", "eng" }, { "videoPath", video.string() } });
    EXPECT_EQ(reply, (Json { { "ok", true }, { "value", Json::array() } }));
    // The title search was still sent after the hash search failed. Failures are dropped, the next
    // search runs, and the command still answers ok with no hits.
    EXPECT_NE(m_peer->request("by_title"), "");
}

TEST_F(SubtitleService, DownloadsAGzipFileAndWritesItBesideTheVideo)
{
    // The content starts with the same three-byte marker twice and the expected text has neither,
    // so the download strips both before it returns and writes the text.
    std::string const text = "\xEF\xBB\xBF\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\nCafé\r\n";
    std::string const decoded = "1\r\n00:00:01,000 --> 00:00:02,000\r\nCafé\r\n";
    m_peer->write_reply("file", "HTTP/1.1 200 OK\r\nContent-Type: application/gzip\r\n\r\n" + gzip(text));
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "file" }));
    auto const video = root() / "films" / "Mon film.mkv";
    write_file(video, "video");
    // A subtitle already at the target path must be replaced, as the file check below shows.
    write_file(root() / "films" / "Mon film.fre.srt", "ancien");

    auto const reply = invoke("media_download_subtitle",
        { { "downloadUrl", "https://dl.opensubtitles.org/fr/download/src-api/vrf-19c1/file/1954.gz?x=1" },
            { "videoPath", video.string() }, { "lang", "fre" } });
    auto const saved = (root() / "films" / "Mon film.fre.srt").string();
    EXPECT_EQ(reply, (Json { { "ok", true }, { "value", { { "savedPath", saved }, { "content", decoded } } } }));
    EXPECT_EQ(read_file(saved), decoded);

    auto const request = m_peer->request("file");
    // The link's path and query string are requested unchanged. Unlike the searches, the download
    // sends no X-User-Agent header.
    EXPECT_TRUE(request.starts_with("GET /fr/download/src-api/vrf-19c1/file/1954.gz?x=1 HTTP/1.1\r\n")) << request;
    EXPECT_EQ(request.find("X-User-Agent"), std::string::npos) << request;
}

TEST_F(SubtitleService, DownloadsLatin1TextIntoTheDocumentsFolderWithoutVideo)
{
    // The body is not gzip and its lone \xE9 bytes are not valid UTF-8, so each byte is read as
    // Latin-1. The three leading bytes become the characters ï»¿ instead of being stripped, and
    // each \xE9 becomes é.
    m_peer->write_reply("file", "HTTP/1.1 200 OK\r\n\r\n\xEF\xBB\xBFR\xE9sum\xE9\r\n");
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "file" }));
    // Without videoPath the file goes to the documents folder of the data directory, named from
    // the language. An http link is accepted here too.
    auto const reply = invoke("media_download_subtitle",
        { { "downloadUrl", "http://dl.opensubtitles.org/file" }, { "lang", "eng" } });
    auto const saved = (data_dir() / "documents" / "sous-titres-eng.srt").string();
    std::string const decoded = "ï»¿Résumé\r\n";
    EXPECT_EQ(reply, (Json { { "ok", true }, { "value", { { "savedPath", saved }, { "content", decoded } } } }));
    EXPECT_EQ(read_file(saved), decoded);
}

TEST_F(SubtitleService, DamagedGzipAndServerErrorsAreRefusedAndWriteNothing)
{
    // The body starts with the gzip magic bytes, so it is taken as gzip and then fails to inflate.
    m_peer->write_reply("damaged", "HTTP/1.1 200 OK\r\n\r\n\x1F\x8B\x08\x00garbage");
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "damaged", "missing" }));
    auto const video = root() / "film.mkv";
    struct Case {
        std::string url, expected;
    };
    // No reply is written for "missing", and the expected error for it passes the 404 status line
    // through after the French prefix.
    Case const cases[] = {
        { "https://dl.opensubtitles.org/damaged", "Décompression sous-titre impossible : flux gzip incomplet" },
        { "https://dl.opensubtitles.org/missing", "Réponse serveur : HTTP/1.1 404 Not Found" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        auto const reply = invoke("media_download_subtitle",
            { { "downloadUrl", c.url }, { "videoPath", video.string() }, { "lang", "fre" } });
        // value("ok", true) defaults to true, so a reply without an ok member fails the check.
        EXPECT_EQ(reply.value("ok", true), false);
        EXPECT_EQ(reply.value("error", ""), c.expected);
    }
    // Neither failure may leave a subtitle beside the video, and the video file itself is never
    // created in this test.
    EXPECT_FALSE(std::filesystem::exists(root() / "film.fre.srt"));
}
