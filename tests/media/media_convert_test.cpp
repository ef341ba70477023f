/*
 * Tests how cached media outputs are named, how the last line of ffmpeg's diagnostics is picked,
 * and how build_proxy and convert_media run an installed ffmpeg and reuse its results. Output
 * names come from an FNV-1a hash of the source path and size, plus the mode for conversions.
 * Proxies go in "media-cache/proxies" under the data folder, and conversions go directly in
 * "media-cache". Each test logs every ffmpeg run, so it can count runs, read their arguments and
 * list the cache folders to check what is reused, rebuilt or never kept.
 */
#include "media/media_cache.h"
#include "media/media_convert.h"
#include "media_test_env.h"

#include <gtest/gtest.h>

using vone::media::build_proxy;
using vone::media::convert_media;
using vone::media::fnv1a_64;
using vone::media::last_line;
namespace fs = std::filesystem;

// Known vectors first, then names built from a path and a size: the same pair always gives the
// same name, and proxies end in "_720p.mp4".
TEST(MediaCache, NamesOutputsByTheFnv1aHashOfTheirKey)
{
    // Published FNV-1a 64 vectors (the hash's reference test suite).
    EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ULL);

    EXPECT_EQ(vone::media::proxy_file_name("/videos/clip.mkv", 123456), "b369672d5f18054a_720p.mp4");
    EXPECT_EQ(vone::media::proxy_file_name("/vidéos/été.mov", 7), "a4937d61e12441e3_720p.mp4");
    // A conversion's key also holds its mode, so "fast" and "full" outputs of one source never
    // share a name.
    EXPECT_EQ(vone::media::conversion_file_name("/videos/clip.mkv", 123456, "fast"), "1f3c63aa6d233139.mp4");
    EXPECT_EQ(vone::media::conversion_file_name("/videos/clip.mkv", 123456, "full"), "8a2e3b51af4d3a52.mp4");
}

TEST(MediaConvert, TheLastLineOfTheDiagnostics)
{
    struct Case {
        char const* text;
        std::optional<std::string> expected;
    };
    // An empty text has no line at all, while "\n" has an empty one. A final newline closes the
    // last line instead of starting a new one. Only one CR before that LF is dropped, so
    // "last\r\r\n" keeps one CR.
    Case const cases[] = {
        { "", std::nullopt },
        { "one", "one" },
        { "first\nlast\n", "last" },
        { "first\r\nlast\r\n", "last" },
        { "first\nlast\r\r\n", "last\r" },
        { "first\n\n", "" },
        { "\n", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(last_line(c.text), c.expected);
    }
}

namespace {

// Each test starts from a 1000-byte source in a fresh home. That size is part of every cache key,
// so the expected names use 1000.
class CachedConversions : public vone::test::FakeFfmpegHome {
protected:
    void SetUp() override
    {
        FakeFfmpegHome::SetUp();
        write_file(source(), std::string(1000, 's'));
    }

    fs::path source() const { return root() / "clip.mkv"; }
    fs::path cache() const { return data_dir() / "media-cache"; }
    fs::path proxies() const { return cache() / "proxies"; }

    // The files of a folder, by name.
    static std::vector<std::string> listing(fs::path const& folder)
    {
        // A folder that does not exist lists as empty, and sorting keeps comparisons free of
        // directory order.
        std::vector<std::string> names;
        if (fs::is_directory(folder)) {
            for (auto const& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Sets how many bytes the installed ffmpeg writes as its output, and optionally an argument on
    // which it fails with the given message.
    void install_encoder(std::size_t output_bytes, std::string const& fail_on = {}, std::string const& message = {})
    {
        vone::test::FakeFfmpegScript fake;
        fake.output_bytes = output_bytes;
        fake.fail_on_argument = fail_on;
        fake.fail_message = message;
        install_fake_ffmpeg(fake);
    }
};

} // namespace

TEST_F(CachedConversions, AProxyIsMadeOnceAndReusedFrom10001Bytes)
{
    // 20000 bytes is above the reuse threshold, so the second call finds the first proxy and
    // ffmpeg runs only once.
    install_encoder(20000);
    auto const expected = (proxies() / vone::media::proxy_file_name(source().string(), 1000)).string();
    auto const first = build_proxy(source().string());
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(*first, expected);
    EXPECT_EQ(fs::file_size(expected), 20000u);
    auto const second = build_proxy(source().string());
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_EQ(*second, expected);
    EXPECT_EQ(logged_runs().size(), 1u);

    // Reuse threshold: 10000 bytes are made again, 10001 bytes are taken as they stand.
    struct Case {
        std::size_t cached_size;
        std::size_t runs_after;
    };
    // Trace: the 10000-byte file is rebuilt (run 2) and replaced by 20000 bytes; the 10001-byte
    // file written next is reused, so the count stays at 2.
    for (auto const& c : { Case { 10000, 2 }, Case { 10001, 2 } }) {
        SCOPED_TRACE(c.cached_size);
        write_file(expected, std::string(c.cached_size, 'c'));
        ASSERT_TRUE(build_proxy(source().string()));
        EXPECT_EQ(logged_runs().size(), c.runs_after);
    }
    // Rebuilding writes under the same name, so no second proxy appears.
    EXPECT_EQ(listing(proxies()), std::vector<std::string> { fs::path(expected).filename().string() });

    // A source of another size gets a new proxy; the old one stays.
    write_file(source(), std::string(1001, 's'));
    auto const resized = build_proxy(source().string());
    ASSERT_TRUE(resized);
    EXPECT_NE(*resized, expected);
    EXPECT_EQ(listing(proxies()).size(), 2u);
    EXPECT_EQ(logged_runs().size(), 3u);
}

TEST_F(CachedConversions, AFailedFastConversionFallsBackToTheFullTranscode)
{
    // Every run given "copy" fails. The fast attempt copies the video and fails, then the full
    // transcode re-encodes it with libx264. Only the full output stays in the cache.
    install_encoder(20000, "copy", "cannot copy this video\n");
    auto const full = (cache() / vone::media::conversion_file_name(source().string(), 1000, "full")).string();
    auto const converted = convert_media(source().string(), false);
    ASSERT_TRUE(converted) << converted.error().text;
    EXPECT_EQ(*converted, full);
    auto runs = logged_runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].find("[-c:v][copy]"), std::string::npos);
    EXPECT_NE(runs[1].find("[-c:v][libx264]"), std::string::npos);
    EXPECT_EQ(listing(cache()), std::vector<std::string> { fs::path(full).filename().string() });

    // Fast and full outputs are cached apart: now that the copy works, the fast one is made too.
    install_encoder(20000);
    // The fast output gets its own run (run 3). The forced full call then finds its cached file,
    // so the count stays at 3.
    auto const fast = convert_media(source().string(), false);
    ASSERT_TRUE(fast);
    EXPECT_EQ(*fast, (cache() / vone::media::conversion_file_name(source().string(), 1000, "fast")).string());
    // Forcing the full transcode never tries the copy, and finds the cached one.
    auto const forced = convert_media(source().string(), true);
    ASSERT_TRUE(forced);
    EXPECT_EQ(*forced, full);
    EXPECT_EQ(logged_runs().size(), 3u);
}

TEST_F(CachedConversions, AFailedFullTranscodeGivesFfmpegsLastLine)
{
    struct Case {
        char const* diagnostics;
        char const* expected;
    };
    // Each case exits with 1 after writing 30000 bytes, so the output exists but the run still
    // fails. The error is a fixed prefix plus ffmpeg's last line with CR LF removed. With no
    // diagnostics, a fixed word is used instead.
    Case const cases[] = {
        { "Input #0, matroska\nInvalid data found when processing input\r\n",
            "Conversion impossible : Invalid data found when processing input" },
        { "", "Conversion impossible : erreur" },
        { "d\xe9j\xe0 vu", "Conversion impossible : d\xef\xbf\xbdj\xef\xbf\xbd vu" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        vone::test::FakeFfmpegScript fake;
        fake.standard_error = c.diagnostics;
        fake.output_bytes = 30000;
        fake.exit_code = 1;
        install_fake_ffmpeg(fake);
        auto const converted = convert_media(source().string(), false);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().text, c.expected);
    }
    // Nothing that failed is left for later calls to reuse.
    EXPECT_TRUE(listing(cache()).empty());
}

TEST_F(CachedConversions, AnInterruptedRunLeavesNothingUnderTheFinalName)
{
    vone::test::FakeFfmpegScript fake;
    fake.output_bytes = 50000;
    // ffmpeg kills itself after writing 50000 bytes. The proxy reports a fixed message, the
    // conversion reports the empty-diagnostics message, and no output is kept under any name.
    fake.kill_itself = true;
    install_fake_ffmpeg(fake);
    auto const proxy = build_proxy(source().string());
    ASSERT_FALSE(proxy);
    EXPECT_EQ(proxy.error().text, "Création du proxy impossible.");
    EXPECT_TRUE(listing(proxies()).empty());

    auto const converted = convert_media(source().string(), true);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().text, "Conversion impossible : erreur");
    EXPECT_EQ(listing(cache()), std::vector<std::string> { "proxies" });

    // ffmpeg wrote into a temporary name beside the final one that keeps the ".mp4" ending.
    auto const runs = logged_runs();
    ASSERT_EQ(runs.size(), 2u);
    auto const stem = (proxies() / vone::media::proxy_file_name(source().string(), 1000)).string();
    // The output path is the last bracketed argument. For a final "X_720p.mp4", the temporary name
    // is "X_720p.part-" followed by something, ending in ".mp4".
    auto const temporary = runs[0].substr(runs[0].rfind('['));
    EXPECT_TRUE(temporary.starts_with("[" + stem.substr(0, stem.size() - 4) + ".part-")) << temporary;
    EXPECT_TRUE(temporary.ends_with(".mp4]")) << temporary;
}

// The checks come in order: a missing ffmpeg is reported before the source is looked at. A missing
// source is reported before ffmpeg runs, but only after the proxies folder exists. A failure to
// start gives the system's error text, and convert_media adds its own prefix to it.
TEST_F(CachedConversions, ErrorsBeforeAndAtTheStart)
{
    {
        SCOPED_TRACE("no ffmpeg");
        EXPECT_EQ(build_proxy(source().string()).error().text, "FFMPEG_MISSING");
        EXPECT_EQ(convert_media(source().string(), false).error().text, "FFMPEG_MISSING");
    }
    {
        SCOPED_TRACE("missing source");
        install_encoder(20000);
        auto const missing = (root() / "gone.mkv").string();
        EXPECT_EQ(build_proxy(missing).error().text, "No such file or directory (os error 2)");
        EXPECT_EQ(convert_media(missing, false).error().text, "No such file or directory (os error 2)");
        EXPECT_TRUE(logged_runs().empty());
        EXPECT_TRUE(fs::is_directory(proxies()));
    }
    {
        SCOPED_TRACE("ffmpeg that cannot start");
        write_file(fake_ffmpeg_path(), "not a program");
        fs::permissions(fake_ffmpeg_path(), fs::perms(0644));
        EXPECT_EQ(build_proxy(source().string()).error().text, "Permission denied (os error 13)");
        EXPECT_EQ(convert_media(source().string(), false).error().text,
            "Erreur conversion : Permission denied (os error 13)");
    }
}
