// The version reading, the manifest's reading rules and the record answered to the pages.
#include "updater/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

using vone::updater::online_update_info;
using vone::updater::parse_version;
using vone::updater::read_update_manifest;
using vone::updater::VersionTriple;

// Each case pins one reading rule of parse_version. Leading white space, including non-ASCII
// spaces, and any run of lowercase v are skipped, but an uppercase V turns the first piece into 0.
// A dot-separated piece that is not all digits reads 0, so "1.2.3-beta" gives 1.2.0. Missing
// pieces read 0, pieces past the third are ignored, and a piece past 4294967295 reads 0.
TEST(ParseVersion, LenientPieces)
{
    struct Case {
        std::string_view text;
        VersionTriple expected;
    };
    // Worked examples: "1..2" reads its empty middle piece as 0, giving 1.0.2. In "1. 2.3" the
    // space makes the middle piece non-numeric, so it also becomes 0.
    Case const cases[] = {
        { "1.0.29", { 1, 0, 29 } },
        { " v2.1 ", { 2, 1, 0 } },
        { "vvv3.4.5", { 3, 4, 5 } },
        { "\u00A0\u20031.2.3\u3000", { 1, 2, 3 } },
        { "1.x.5", { 1, 0, 5 } },
        { "1.2.3-beta", { 1, 2, 0 } },
        { "1.0.29-hotfix", { 1, 0, 0 } },
        { "1.2.3.4", { 1, 2, 3 } },
        { "+1.2.3", { 1, 2, 3 } },
        { "V1.2.3", { 0, 2, 3 } },
        { "", { 0, 0, 0 } },
        { "2", { 2, 0, 0 } },
        { "-1.+.4", { 0, 0, 4 } },
        { "1. 2.3", { 1, 0, 3 } },
        { "4294967295.4294967296.1", { 4294967295u, 0, 1 } },
        { "1..2", { 1, 0, 2 } },
    };
    for (auto const& c : cases) {
        // Labels any failure with the input text, so the loop shows which case broke.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_version(c.text), c.expected);
    }
}

// The manifest reader is strict about structure but lenient about unknown keys. It needs a string
// version, and an empty string still passes. A null section is accepted, but a null notes value or
// a null member inside a section is rejected. Duplicate keys at any level fail, as do anything but
// white space after the object and a top-level value that is not an object.
TEST(UpdateManifest, ValidAndInvalidBodies)
{
    struct Case {
        std::string_view name;
        std::string_view body;
        bool valid;
    };
    Case const cases[] = {
        { "version only", R"({"version":"1.0.29"})", true },
        { "trailing white space", "{\"version\":\"1\"} \t\r\n", true },
        { "unknown keys at every level", R"({"version":"1","x":[1],"linux":{"y":{"z":1},"debUrl":"u"}})", true },
        { "null sections", R"({"version":"1","windows":null,"macos":null,"linux":null})", true },
        { "empty version", R"({"version":""})", true },
        { "version missing", R"({"notes":"n"})", false },
        { "version a number", R"({"version":1})", false },
        { "notes null", R"({"version":"1","notes":null})", false },
        { "text after the value", R"({"version":"1"}x)", false },
        { "two values", R"({"version":"1"}{})", false },
        { "duplicate key", R"({"version":"1","version":"2"})", false },
        { "duplicate key in a section", R"({"version":"1","linux":{"debUrl":"a","debUrl":"b"}})", false },
        { "section a string", R"({"version":"1","linux":"x"})", false },
        { "section member null", R"({"version":"1","macos":{"dmgSha256":null}})", false },
        { "not an object", R"(["1"])", false },
        { "not JSON", "<html>", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Only whether a manifest came back is checked; the parsed fields are covered by the next
        // test.
        EXPECT_EQ(read_update_manifest(c.body).has_value(), c.valid);
    }
}

// latestVersion echoes the manifest text unchanged. updateAvailable compares parsed triples
// against 1.0.29, so "1.0.29-hotfix" reads as 1.0.0 and is not newer. downloadUrl takes a
// non-empty appimageUrl, then debUrl, and otherwise falls back to the product page; msiUrl is
// never picked.
TEST(UpdateManifest, OnlineRecord)
{
    struct Case {
        std::string_view name;
        std::string_view body;
        std::string_view expected_json;
    };
    Case const cases[] = {
        { "same version, product page", R"({"version":"1.0.29"})",
            R"({"currentVersion":"1.0.29","latestVersion":"1.0.29","updateAvailable":false,"notes":"",)"
            R"("releasedAt":"","downloadUrl":"https://www.velmarix.example/suite","online":true})" },
        { "newer with a leading v, AppImage wins",
            R"({"version":"v1.0.30","notes":"N","releasedAt":"2026-12-01",)"
            R"("linux":{"appimageUrl":"https://a/x.AppImage","debUrl":"https://a/x.deb"}})",
            R"({"currentVersion":"1.0.29","latestVersion":"v1.0.30","updateAvailable":true,"notes":"N",)"
            R"("releasedAt":"2026-12-01","downloadUrl":"https://a/x.AppImage","online":true})" },
        { "hotfix reads lower; deb when the AppImage is empty",
            R"({"version":"1.0.29-hotfix","linux":{"appimageUrl":"","debUrl":"https://a/x.deb"}})",
            R"({"currentVersion":"1.0.29","latestVersion":"1.0.29-hotfix","updateAvailable":false,"notes":"",)"
            R"("releasedAt":"","downloadUrl":"https://a/x.deb","online":true})" },
        { "major only, Windows address never chosen",
            R"({"version":"2","windows":{"msiUrl":"https://a/x.msi"}})",
            R"({"currentVersion":"1.0.29","latestVersion":"2","updateAvailable":true,"notes":"",)"
            R"("releasedAt":"","downloadUrl":"https://www.velmarix.example/suite","online":true})" },
        { "older", R"({"version":"1.0.28"})",
            R"({"currentVersion":"1.0.29","latestVersion":"1.0.28","updateAvailable":false,"notes":"",)"
            R"("releasedAt":"","downloadUrl":"https://www.velmarix.example/suite","online":true})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const manifest = read_update_manifest(c.body);
        // An unparsable body ends the whole test here, so later cases would not run.
        ASSERT_TRUE(manifest);
        // The ordered JSON keeps insertion order, so the string comparison also checks the order
        // of the fields.
        EXPECT_EQ(vone::core::OrderedJson(online_update_info(*manifest)).dump(), c.expected_json);
    }
}
