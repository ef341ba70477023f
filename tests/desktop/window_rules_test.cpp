/*
 * Exercises the desktop window rules as plain functions: which window labels may reach the app
 * services, how app and cloud labels are built from free text, the launch script a window
 * receives, and the URL checks for the system opener and for cloud windows. Each table runs every
 * case under SCOPED_TRACE, so a failure names the input that broke.
 */
#include "desktop/window_rules.h"

#include <gtest/gtest.h>

using namespace vone::desktop;

// Matching is exact and case-sensitive: "main" must be the whole label, while any label that
// starts with lowercase "win_" passes, even "win_" alone. Cloud labels are refused.
TEST(WindowLabels, OnlyMainAndWinWindowsMayUseTheServices)
{
    struct Case {
        std::string_view label;
        bool allowed;
    };
    constexpr Case cases[] = {
        { "main", true },
        { "win_media_1700000000000", true },
        { "win_", true },
        { "main2", false },
        { "Main", false },
        { "MAIN", false },
        { "Win_x", false },
        { "cloud_OneDrive", false },
        { "", false },
        { "window", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        EXPECT_EQ(may_use_app_services(c.label), c.allowed);
    }
}

TEST(WindowLabels, FilteredIds)
{
    // Only ASCII letters and digits of the id survive, so spaces, punctuation, underscores and the
    // bytes of é vanish. An id with nothing left still yields a label, "win__5", which keeps the
    // "win_" prefix.
    EXPECT_EQ(app_window_label("media player!", 1700000000123), "win_mediaplayer_1700000000123");
    EXPECT_EQ(app_window_label("!! —", 5), "win__5");
    EXPECT_EQ(app_window_label("vidéo_2", 7), "win_vido2_7");
    // Cloud labels drop the same characters but keep letter case, so "One Drive" and "OneDrive"
    // share a window while "onedrive" gets its own.
    EXPECT_EQ(cloud_window_label("One Drive"), cloud_window_label("OneDrive"));
    EXPECT_NE(cloud_window_label("onedrive"), cloud_window_label("OneDrive"));
    EXPECT_EQ(cloud_window_label("g-drive/1"), "cloud_gdrive1");
}

TEST(LaunchScript, CompactRecordInDeclaredOrder)
{
    // The record is compact JSON with the keys app, media and t in that order. Quotes inside the
    // path are escaped, and t always has a decimal point, so 0 becomes 0.0.
    EXPECT_EQ(launch_script("media player!", "/home/u/film \"1\".mkv", 12.5),
        R"(window.__VONE_LAUNCH__ = {"app":"media player!","media":"/home/u/film \"1\".mkv","t":12.5};)");
    EXPECT_EQ(launch_script("docs", "", 0), R"(window.__VONE_LAUNCH__ = {"app":"docs","media":"","t":0.0};)");
}

// The scheme is compared without regard to case. Only http, https, mailto and tel pass, and http
// or https must be followed by "//", so "https:relative" is refused.
TEST(OpenerUrls, FourSchemesOnly)
{
    struct Case {
        std::string_view url;
        bool allowed;
    };
    constexpr Case cases[] = {
        { "https://www.velmarix.example/", true },
        { "http://example.org/a?b", true },
        { "HTTPS://EXAMPLE.ORG", true },
        { "mailto:someone@example.org", true },
        { "tel:+33123456789", true },
        { "file:///etc/passwd", false },
        { "/etc/passwd", false },
        { "javascript:alert(1)", false },
        { "vone://localhost/index.html", false },
        { "https:relative", false },
        { "ftp://example.org", false },
        { "", false },
        { "smb://server/share", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        EXPECT_EQ(opener_url_allowed(c.url), c.allowed);
    }
}

TEST(CloudUrls, HttpAndHttpsOnly)
{
    struct Case {
        std::string_view url;
        std::string_view result; // the normalised URL, or the error text
        bool ok;
    };
    Case const cases[] = {
        { "https://onedrive.live.com/", "https://onedrive.live.com/", true },
        { "http://127.0.0.1:8080/page?x=1", "http://127.0.0.1:8080/page?x=1", true },
        { "onedrive.live.com", "URL invalide : relative URL without a base", false },
        { "", "URL invalide : relative URL without a base", false },
        { "file:///etc/passwd", "URL invalide : seules les adresses http et https sont acceptées", false },
        { "javascript:alert(1)", "URL invalide : seules les adresses http et https sont acceptées", false },
        { "vone://localhost/index.html", "URL invalide : seules les adresses http et https sont acceptées", false },
        { "https://", "URL invalide : empty host", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        // ASSERT rather than EXPECT on has_value, so value() is never read from an error result,
        // nor error() from a success.
        auto checked = check_cloud_url(c.url);
        ASSERT_EQ(checked.has_value(), c.ok);
        // Parse failures carry the parser's own message after the common prefix, while a
        // well-formed URL with another scheme gets a separate message.
        EXPECT_EQ(c.ok ? checked.value() : checked.error().text, c.result);
    }
}
