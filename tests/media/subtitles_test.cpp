// The pure parts of the subtitle search and download: movie hash, request paths, the mapping of
// search responses, gzip inflation and the choice of the written file, plus the links refused
// before anything is fetched.
#include "media/subtitles.h"

#include "core/test_env.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

using namespace std::string_literals;
using vone::media::download_subtitle;
using vone::media::encode_subtitle_query;
using vone::media::inflate_gzip;
using vone::media::movie_hash;
using vone::media::parse_subtitle_hits;
using vone::media::subtitle_file_path;
using vone::media::subtitle_search_paths;
using vone::media::SubtitleSearchResult;

namespace {

// The same gzip encoder as in the service test: the gzip wrapper comes from 16 + MAX_WBITS, and
// one Z_FINISH fills a deflateBound-sized buffer that is then trimmed to total_out.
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

// Folds a Result into one string so that successes and failures compare against a single expected
// column. Errors get the prefix "error: ".
std::string outcome(vone::Result<std::string> const& result)
{
    return result ? result.value() : "error: " + result.error().text;
}

// One 65,536-byte block of zeros, the size of each block the movie hash reads.
std::string const ZEROS(65536, '\0');

} // namespace

// Hand-computed: the size alone, every word at its maximum (16,384 words of 2^64 − 1 take 16,384
// away modulo 2^64), and single bytes that show the little-endian order of both blocks.
TEST(MovieHash, SumsSizeAndBothBlocksModulo64Bits)
{
    std::string const ones(65536, '\xFF');
    std::string head = ZEROS;
    // Bytes 0 and 1 make the head's first little-endian word 0x0201.
    head[0] = '\x01';
    head[1] = '\x02';
    std::string tail = ZEROS;
    // The tail's last byte is the top byte of its last word, which gives 0x8000000000000000.
    tail[65535] = '\x80';
    struct Case {
        std::uint64_t size;
        std::string const& head;
        std::string const& tail;
        std::string expected;
    };
    // Traced: 0x20000 + 0 + 0. Then 0x20000 − 16384 = 0x1C000. Then 0x30000 + 0x0201 +
    // 0x8000000000000000. Last, (2^64 − 1) + 0x0201 wraps to 0x0200.
    Case const cases[] = {
        { 131072, ZEROS, ZEROS, "0000000000020000" },
        { 131072, ones, ones, "000000000001c000" },
        { 0x30000, head, tail, "8000000000030201" },
        { 0xFFFFFFFFFFFFFFFFull, head, ZEROS, "0000000000000200" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(movie_hash(c.size, c.head, c.tail), c.expected);
    }
}

TEST(SubtitleQuery, EncodesEveryByteButUnreservedOnes)
{
    struct Case {
        std::string title, expected;
    };
    // Only letters, digits, -, _ and . pass unchanged, and ~ is encoded too. Bytes are encoded
    // from the raw string, so \xFF becomes %FF even though it is not valid UTF-8, and a tab
    // becomes %09.
    Case const cases[] = {
        { "Az-09_.", "Az-09_." },
        { "Le Dîner", "Le%20D%C3%AEner" },
        { "a~b+c/d?e&f%", "a%7Eb%2Bc%2Fd%3Fe%26f%25" },
        { "\xFF\t", "%FF%09" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(encode_subtitle_query(c.title), c.expected);
    }
}

class SubtitlePaths : public vone::test::TempHome {};

TEST_F(SubtitlePaths, HashOnlyForReadableVideosOfTwoBlocksThenTrimmedTitle)
{
    auto const small = root() / "small.mkv";
    // One byte short of two 65,536-byte blocks, so no hash search is made for this file.
    write_file(small, std::string(131071, '\0'));
    auto const exact = root() / "exact.mkv";
    write_file(exact, std::string(131072, '\0'));
    // Only the last 65,536 bytes count at the end: the byte in the middle must not change the hash.
    std::string larger(200000, '\0');
    larger[100000] = '\x55';
    // As the last byte of the file, 0x01 sets the top byte of the tail's last word. With the size
    // 200000 = 0x30D40, the hash is 0x0100000000030d40.
    larger[199999] = '\x01';
    auto const large = root() / "large.mkv";
    write_file(large, larger);

    struct Case {
        std::string name, query, lang;
        std::optional<std::string> video;
        std::vector<std::string> expected;
    };
    // Blanks, including no-break, em and ideographic spaces, are trimmed from both the query and
    // the language, and a blank language gives fre. A missing file or a folder only drops the hash
    // search, and a blank query drops the title search, so the list can be empty. When both
    // searches apply, the hash path comes first.
    Case const cases[] = {
        { "title only, language defaults", "  Amélie\t", " \u00A0", std::nullopt, { "/search/query-Am%C3%A9lie/sublanguageid-fre" } },
        { "Unicode blanks trimmed", "\u2003Amélie\u3000", "\u00A0eng ", std::nullopt, { "/search/query-Am%C3%A9lie/sublanguageid-eng" } },
        { "blank query, no video", " \u00A0 ", "fre", std::nullopt, {} },
        { "missing video", "x", "fre", (root() / "none.mkv").string(), { "/search/query-x/sublanguageid-fre" } },
        { "folder as video", "x", "fre", root().string(), { "/search/query-x/sublanguageid-fre" } },
        { "one byte too small", "", "fre", small.string(), {} },
        { "exactly two blocks", "x", "fre", exact.string(),
            { "/search/moviebytesize-131072/moviehash-0000000000020000/sublanguageid-fre",
                "/search/query-x/sublanguageid-fre" } },
        { "last block read from the end", "", "pob", large.string(),
            { "/search/moviebytesize-200000/moviehash-0100000000030d40/sublanguageid-pob" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subtitle_search_paths(c.query, c.lang, c.video), c.expected);
    }
}

TEST(SubtitleHits, MapsStringMembersWithFallbacksAndSkipsHitsWithoutLink)
{
    // The body mixes hits that must be skipped: a non-object, one without a link, a non-string
    // link and an empty link.
    std::string const body = R"( [
        42,
        {"MovieName": "Sans lien"},
        {"SubDownloadLink": 7},
        {"SubDownloadLink": ""},
        {"SubDownloadLink": "https://dl/a.gz", "MovieName": "Film", "LanguageName": "French",
         "SubFileName": "film.srt", "SubRating": "8.5", "Other": true},
        {"SubDownloadLink": "https://dl/b.gz", "MovieName": null, "LanguageName": 3, "SubRating": 9.0}
    ]
    )";
    std::vector<SubtitleSearchResult> const expected {
        { "Film", "French", "film.srt", "8.5", "https://dl/a.gz" },
        { "Le titre", "fre", "sous-titres.srt", "\u2014", "https://dl/b.gz" },
    };
    EXPECT_EQ(parse_subtitle_hits(body, "  Le titre ", "fre"), expected);
}

TEST(SubtitleHits, LooksAtFifteenElementsAtMostAndOnlyAtArrays)
{
    std::string body = "[";
    for (int i = 0; i < 14; ++i)
        body += "{},";
    // Fourteen empty objects come first, so the hit with a link is the 15th element and the 16th
    // lies past the limit.
    body += R"({"SubDownloadLink": "https://dl/15"}, {"SubDownloadLink": "https://dl/16"}])";
    auto const hits = parse_subtitle_hits(body, "", "fre");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ(hits->front().download_url, "https://dl/15");
    // With an empty query, the title fallback stays empty.
    EXPECT_EQ(hits->front().title, "");

    // Surrounding whitespace is accepted, and an empty array is a success with no hits, unlike the
    // failures below.
    EXPECT_EQ(parse_subtitle_hits(" [] \n", "q", "fre"), std::vector<SubtitleSearchResult> {});
    // None of these is a single complete JSON array: an object, nothing, a truncated array, a
    // string holding brackets, and an array followed by text. Each gives an error rather than an
    // empty list.
    for (std::string const not_array : { "{}", "", "[1,", "\"[]\"", "[] x" }) {
        SCOPED_TRACE(not_array);
        EXPECT_FALSE(parse_subtitle_hits(not_array, "q", "fre"));
    }
}

TEST(SubtitleGzip, InflatesAndRefusesDamagedOrOversizedStreams)
{
    std::string const text = "1\r\n00:00:01,000 --> 00:00:02,000\r\nBonjour\r\n";
    auto const packed = gzip(text);
    // 100,000 identical bytes compress to a small stream, so only the output limit can refuse it.
    auto const big = gzip(std::string(100000, 'a'));
    auto damaged = packed;
    damaged[2] = '\x07'; // compression method other than deflate
    struct Case {
        std::string name, input;
        std::size_t limit;
        std::string expected;
    };
    // Dropping six bytes cuts into the eight-byte trailer, and the first ten bytes are only the
    // fixed header, so both streams end early. The limit is inclusive: exactly limit bytes are
    // returned, while more are refused.
    Case const cases[] = {
        { "whole stream", packed, 1024, text },
        { "truncated", packed.substr(0, packed.size() - 6), 1024, "error: flux gzip incomplet" },
        { "header only", packed.substr(0, 10), 1024, "error: flux gzip incomplet" },
        { "unknown method", damaged, 1024, "error: unknown compression method" },
        { "beyond the limit", big, 65536, "error: taille décompressée trop grande" },
        { "at the limit", big, 100000, std::string(100000, 'a') },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(inflate_gzip(c.input, c.limit)), c.expected);
    }
}

TEST(SubtitleFile, BesideTheVideoOrInTheDocumentsFolder)
{
    struct Case {
        std::optional<std::string> video;
        std::string lang, expected;
    };
    // Only the last extension is replaced by the language and .srt, and a bare file name gets ./
    // in front. A path without a file name, or a name with non-UTF-8 bytes, falls back to video.
    // With no video the file is sous-titres-<lang>.srt under documents, even when the language is
    // empty.
    Case const cases[] = {
        { "/films/Mon film.final.mkv", "fre", "/films/Mon film.final.fre.srt" },
        { "film.mkv", "eng", "./film.eng.srt" },
        { "/films/sans-extension", "fre", "/films/sans-extension.fre.srt" },
        { "/films/", "fre", "/films/video.fre.srt" },
        { "/films/\xE9t\xE9.avi", "fre", "/films/video.fre.srt" },
        { std::nullopt, "eng", "/data/documents/sous-titres-eng.srt" },
        { std::nullopt, "", "/data/documents/sous-titres-.srt" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(subtitle_file_path(c.video, c.lang, "/data"), c.expected);
    }
}

// Every one of these is refused before any connection is made: no server runs in this test.
TEST(SubtitleDownload, RefusesLinksOutsideTheServiceAndUnsafeLanguages)
{
    struct Case {
        std::string url, lang, expected;
    };
    // The scheme is matched case-sensitively. The host must be the service's own download host:
    // look-alike suffixes, prefixes without a dot, an explicit port and user info are all refused.
    // Links with no host at all get the shorter "Lien invalide." message. Languages holding path
    // characters or a NUL are refused as well.
    Case const cases[] = {
        { "ftp://dl.opensubtitles.org/a.gz", "fre", "Lien de sous-titre invalide." },
        { "HTTPS://dl.opensubtitles.org/a.gz", "fre", "Lien de sous-titre invalide." },
        { "", "fre", "Lien de sous-titre invalide." },
        { "https://dl.opensubtitles.org", "fre", "Lien invalide." },
        { "http://", "fre", "Lien invalide." },
        { "https://evil.example/a.gz", "fre", "Lien de sous-titre invalide." },
        { "https://opensubtitles.org.evil.example/a.gz", "fre", "Lien de sous-titre invalide." },
        { "https://evilopensubtitles.org/a.gz", "fre", "Lien de sous-titre invalide." },
        { "https://dl.opensubtitles.org:8443/a.gz", "fre", "Lien de sous-titre invalide." },
        { "https://user@dl.opensubtitles.org/a.gz", "fre", "Lien de sous-titre invalide." },
        { "https://dl.opensubtitles.org/a.gz", "../../.bashrc", "Langue de sous-titre invalide." },
        { "https://dl.opensubtitles.org/a.gz", "fre/x", "Langue de sous-titre invalide." },
        { "https://dl.opensubtitles.org/a.gz", "fre\0x"s, "Langue de sous-titre invalide." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url + " " + c.lang);
        // The video path need not exist, since every case is refused before it would matter.
        auto const result = download_subtitle(c.url, "/tmp/film.mkv", c.lang);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, c.expected);
    }
}
