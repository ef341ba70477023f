/*
 * Tests small helpers: path extension and component rules, joining, Unicode lower-casing, local
 * time labels, reading the XDG user-dirs file, and the parallel index pool. Each case pins an edge
 * that callers depend on, such as unresolved "..", invalid UTF-8, times before the epoch, and
 * items that throw.
 */
#include "core/local_time.h"
#include "core/parallel_pool.h"
#include "core/path_parts.h"
#include "core/unicode_lower.h"
#include "core/user_dirs.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vone::core;

namespace {

TEST(PathParts, ExtensionRule)
{
    struct Case {
        std::string_view name;
        std::optional<std::string> ext;
    } const cases[] = {
        { "IMG_1.JPG", "jpg" },
        { "archive.tar.GZ", "gz" },
        { ".hidden", std::nullopt },
        { ".hidden.png", "png" },
        { "..", std::nullopt },
        { "photo.", "" },
        { "noext", std::nullopt },
        { "bad.\xff", std::nullopt },
    };
    // The extension is the lower-cased text after the last dot. Names that only start with a dot
    // have none, a trailing dot gives "", and invalid UTF-8 gives none.
    for (auto const& c : cases)
        EXPECT_EQ(name_extension(c.name), c.ext) << c.name;
    // Only the last component counts, so a dot in a folder name is ignored and a trailing slash is
    // skipped.
    EXPECT_EQ(path_extension("/a/b.dir/file"), std::nullopt);
    EXPECT_EQ(path_extension("/a/b/x.Tiff/"), "tiff");
    EXPECT_EQ(path_extension("/a/.."), std::nullopt);
}

TEST(PathParts, ComponentsAndParent)
{
    auto texts = [](std::string_view path) {
        std::vector<std::string> out;
        for (auto const& c : path_components(path))
            out.emplace_back(c.text);
        return out;
    };
    // Repeated and trailing slashes are dropped, the root stays as "/", and "." and ".." are kept
    // as text, not resolved.
    EXPECT_EQ(texts("/home//u/Pictures/"), (std::vector<std::string> { "/", "home", "u", "Pictures" }));
    EXPECT_EQ(texts("./a/./b/.."), (std::vector<std::string> { ".", "a", "b", ".." }));
    EXPECT_EQ(texts(""), std::vector<std::string> {});

    struct Case {
        std::string_view path;
        std::optional<std::string> parent;
    } const cases[] = {
        { "/", std::nullopt },
        { "", std::nullopt },
        { "/home", "/" },
        { "/home/u/Pictures", "/home/u" },
        { "/home/u/Pictures/", "/home/u" },
        { "a", "" },
        { "./a", "." },
        { "/a/..", "/a" },
        { "/a/b/.", "/a" },
    };
    // The parent just drops the last component without resolving dots: "/a/.." gives "/a" and a
    // bare name gives "". The root and the empty path have none.
    for (auto const& c : cases)
        EXPECT_EQ(parent_by_components(c.path), c.parent) << c.path;
}

TEST(PathParts, JoinKeepsNamesBelowTheFolder)
{
    EXPECT_EQ(join_path("/a", "b"), "/a/b");
    EXPECT_EQ(join_path("/a/", "b"), "/a/b");
    EXPECT_EQ(join_path("", "b"), "b");
    // An absolute second part does not replace the folder; it is appended, giving "//".
    EXPECT_EQ(join_path("/a", "/etc"), "/a//etc");
}

TEST(UnicodeLower, FullCaseMapping)
{
    EXPECT_EQ(unicode_lower("IMG_1.JPG"), "img_1.jpg");
    EXPECT_EQ(unicode_lower("ÉTÉ"), "été");
    EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87"); // İ lower-cases to two characters
    // An invalid byte becomes U+FFFD, encoded EF BF BD.
    EXPECT_EQ(unicode_lower("a\xff"), "a\xEF\xBF\xBD");
}

TEST(LocalTime, LabelsIncludeTimesBefore1970)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // TZ is forced to UTC so the day/month/year labels are fixed. -86400*365 is exactly 365 days
    // before the epoch, and 1969 is not a leap year, so the label lands on 01/01/1969.
    EXPECT_EQ(local_time_label(0), "01/01/1970 00:00");
    EXPECT_EQ(local_time_label(-86400 * 365), "01/01/1969 00:00");
    EXPECT_EQ(local_time_label(1700000000), "14/11/2023 22:13");
    // Negative seconds are clamped to 0.
    EXPECT_EQ(seconds_since_epoch_or_zero(-5), 0u);
    EXPECT_EQ(seconds_since_epoch_or_zero(42), 42u);
}

TEST(UserDirs, ReadsKeysOfTheFile)
{
    std::string const text = "# comment\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                             "  XDG_PICTURES_DIR=\"/srv/photos\"\r\n"
                             "XDG_MUSIC_DIR=\"$HOMEX/Musique\"\n"
                             "XDG_DOWNLOAD_DIR=unquoted\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME\"\n"
                             "XDG_PICTURES_DIR=\"$HOME/Images\"\n";
    // For PICTURES the expected value comes from the later line. "$HOMEX" is not "$HOME", an
    // unquoted value is refused, and an empty home gives no answer.
    EXPECT_EQ(user_dir_in_text(text, "DESKTOP", "/home/u"), "/home/u/Bureau");
    EXPECT_EQ(user_dir_in_text(text, "PICTURES", "/home/u"), "/home/u/Images");
    EXPECT_EQ(user_dir_in_text(text, "DOCUMENTS", "/home/u"), "/home/u");
    EXPECT_EQ(user_dir_in_text(text, "MUSIC", "/home/u"), std::nullopt);
    EXPECT_EQ(user_dir_in_text(text, "DOWNLOAD", "/home/u"), std::nullopt);
    EXPECT_EQ(user_dir_in_text(text, "DESKTOP", ""), std::nullopt);
    EXPECT_EQ(user_dir_in_text(text, "VIDEOS", "/home/u"), std::nullopt);
}

TEST(ParallelPool, RunsEveryItemOnceAndIsolatesFailures)
{
    constexpr std::size_t count = 1000;
    std::vector<std::atomic<int>> runs(count);
    // Every seventh index throws, yet each index still runs exactly once and the call returns
    // normally. With a count of 0 the function is never called.
    parallel_for_each_index(count, [&](std::size_t i) {
        runs[i].fetch_add(1);
        if (i % 7 == 0)
            throw std::runtime_error("item failed");
    });
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    parallel_for_each_index(0, [](std::size_t) { FAIL(); });
}

} // namespace
