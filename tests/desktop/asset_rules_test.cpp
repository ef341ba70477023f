/*
 * Tests the rules for serving front-end assets and local files. content_type_for picks a media
 * type from the extension, is_script_path tells script files, and content_security_policy builds
 * the policy around the given script hashes. asset_url, resolve_asset_request and path_in_scope
 * decide which files a vone-asset request may reach. An AssetScope holds canonical roots and
 * excluded folders. A request is decoded and made canonical with links followed, then accepted
 * only if it names an existing file under a root and outside every exclusion.
 */
#include "desktop/asset_scope.h"
#include "desktop/asset_types.h"
#include "desktop/content_policy.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vone::desktop;

TEST(ContentType, ByExtensionOfTheLastComponent)
{
    struct Case {
        std::string_view path, type;
    };
    // Extensions match without regard to case and only in the last component, so a dot in a folder
    // name does not count. A missing or unknown extension gives application/octet-stream, and for
    // .traineddata.gz only .gz counts.
    constexpr Case cases[] = {
        { "/index.html", "text/html" },
        { "/assets/index.js", "text/javascript" },
        { "/vendor/pdf.worker.min.js", "text/javascript" },
        { "/assets/index.css", "text/css" },
        { "/icon.png", "image/png" },
        { "/data/ombrelis-models.json", "application/json" },
        { "/vendor/tesseract/core/tesseract-core-simd-lstm.wasm", "application/wasm" },
        { "/vendor/tesseract/lang/fra.traineddata.gz", "application/gzip" },
        { "/ICON.PNG", "image/png" },
        { "/fonts/x.woff2", "font/woff2" },
        { "/no-extension", "application/octet-stream" },
        { "/dotted.dir/file", "application/octet-stream" },
        { "/strange.bin", "application/octet-stream" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(content_type_for(c.path), c.type);
    }
    // Only .js and .mjs count as scripts, so a source map ending in .js.map does not.
    EXPECT_TRUE(is_script_path("/modules/a.js"));
    EXPECT_TRUE(is_script_path("/worker.mjs"));
    EXPECT_FALSE(is_script_path("/a.json"));
    EXPECT_FALSE(is_script_path("/a.js.map"));
}

TEST(ContentSecurityPolicy, ThirteenDirectivesWithTheScriptHashes)
{
    std::string_view const hashes[] = { "'sha256-AAA='", "'sha256-BBB='" };
    // The hashes are appended in the order given, after blob:, in script-src only.
    EXPECT_EQ(content_security_policy(hashes),
        "default-src 'self' vone-asset:; "
        "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval' blob: 'sha256-AAA=' 'sha256-BBB='; "
        "worker-src 'self' blob:; "
        "style-src 'self' 'unsafe-inline'; "
        "img-src 'self' vone-asset: data: blob: http://127.0.0.1:* https:; "
        "media-src 'self' vone-asset: data: blob: http: https:; "
        "font-src 'self' data: vone-asset: http://127.0.0.1:*; "
        "frame-src 'self' blob: data:; "
        "frame-ancestors 'none'; "
        "object-src 'none'; "
        "base-uri 'self'; "
        "form-action 'self'; "
        "connect-src 'self' vone-asset: data: blob: http://127.0.0.1:* https://www.velmarix.example "
        "https://api.ombrelis.example https://www.ombrelis.example");
}

// A home with a pictures folder, an application data folder, a secret outside every root and links
// pointing in and out of the scope.
class AssetScopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named by process id and cleared first, so leftovers of a previous run with
        // the same id do not interfere.
        m_home = fs::temp_directory_path() / ("vone-scope-" + std::to_string(::getpid()));
        fs::remove_all(m_home);
        fs::create_directories(m_home / "Pictures/trip");
        fs::create_directories(m_home / ".config/Velmarix Suite");
        fs::create_directories(m_home / "private");
        std::ofstream(m_home / "Pictures/trip/a b.jpg") << "jpeg";
        std::ofstream(m_home / ".config/Velmarix Suite/local.key") << "key";
        std::ofstream(m_home / "private/secret.txt") << "secret";
        // escape.txt leads out of Pictures, inside.jpg leads into it from outside, and appdata
        // leads into the excluded folder.
        fs::create_symlink(m_home / "private/secret.txt", m_home / "Pictures/escape.txt");
        fs::create_symlink(m_home / "Pictures/trip/a b.jpg", m_home / "private/inside.jpg");
        fs::create_symlink(m_home / ".config/Velmarix Suite", m_home / "Pictures/appdata");
        // The home is made canonical after the links exist, so expected paths match what
        // resolution returns even when the temporary folder is reached through a link.
        m_home = fs::canonical(m_home);
        // The home itself is a root here, as when a user folder is set to the home: the application
        // data folder inside it must stay out of reach all the same.
        m_scope.roots = { canonical_folder((m_home / "Pictures").string()), canonical_folder(m_home.string()) };
        m_scope.excluded = { canonical_folder((m_home / ".config/Velmarix Suite").string()) };
    }
    void TearDown() override { fs::remove_all(m_home); }

    std::string url_path(fs::path const& path)
    {
        // The request path is what follows the scheme and host, still percent-encoded.
        auto const url = asset_url(path.string());
        return url.substr(std::string_view("vone-asset://localhost").size());
    }

    fs::path m_home;
    AssetScope m_scope;
};

TEST_F(AssetScopeTest, ServesCanonicalFilesInsideRootsOnly)
{
    auto picture = resolve_asset_request(url_path(m_home / "Pictures/trip/a b.jpg"), m_scope);
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(*picture, (m_home / "Pictures/trip/a b.jpg").string());

    // The reply is the canonical target of the link, not the path that was asked for.
    auto through_link = resolve_asset_request(url_path(m_home / "private/inside.jpg"), m_scope);
    ASSERT_TRUE(through_link);
    EXPECT_EQ(*through_link, (m_home / "Pictures/trip/a b.jpg").string());

    struct Case {
        char const* name;
        fs::path path;
    };
    // The home is a root, so these are refused only by the exclusion, reached directly, by link or
    // by dot-dot, or because the path is not an existing file.
    Case const refused[] = {
        { "application data folder", m_home / ".config/Velmarix Suite/local.key" },
        { "link into the application data folder", m_home / "Pictures/appdata/local.key" },
        { "dot-dot into the application data folder", m_home / "Pictures/../.config/Velmarix Suite/local.key" },
        { "a folder", m_home / "Pictures/trip" },
        { "missing file", m_home / "Pictures/none.jpg" },
    };
    for (auto const& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(resolve_asset_request(url_path(c.path), m_scope));
    }
}

TEST_F(AssetScopeTest, LinksAndDotDotCannotLeaveARoot)
{
    // With Pictures as the only root, a link whose target lies outside is refused, as are dot-dot
    // that leaves the root, an encoded dot-dot and a relative path.
    AssetScope pictures_only { { canonical_folder((m_home / "Pictures").string()) }, {} };
    EXPECT_FALSE(resolve_asset_request(url_path(m_home / "Pictures/escape.txt"), pictures_only));
    EXPECT_FALSE(resolve_asset_request(url_path(m_home / "Pictures/../private/secret.txt"), pictures_only));
    EXPECT_FALSE(resolve_asset_request("/%2E%2E/etc/passwd", pictures_only));
    EXPECT_FALSE(resolve_asset_request("/relative.jpg", pictures_only));
    // Dot-dot that stays inside the root is accepted once resolved.
    EXPECT_TRUE(resolve_asset_request(url_path(m_home / "Pictures/trip/../trip/a b.jpg"), pictures_only));
    // A sibling folder whose name begins like the root's is not inside it.
    fs::create_directories(m_home / "Pictures2");
    std::ofstream(m_home / "Pictures2/x.jpg") << "x";
    EXPECT_FALSE(resolve_asset_request(url_path(m_home / "Pictures2/x.jpg"), pictures_only));
}

TEST(AssetUrl, EncodesLikeEncodeUriComponent)
{
    // Slashes, blanks, # and ? are escaped, and non-ASCII bytes too, so the whole path travels as
    // a single component after the host.
    EXPECT_EQ(asset_url("/home/u/My Pictures/été#1?.jpg"),
        "vone-asset://localhost/%2Fhome%2Fu%2FMy%20Pictures%2F%C3%A9t%C3%A9%231%3F.jpg");
}

TEST(ScopeMatch, RootAndExclusionBoundaries)
{
    // Matching is by whole components: an exclusion covers itself and everything below it, but not
    // a sibling whose name only starts the same. A root of "/" admits every path, and an empty
    // root admits none.
    AssetScope scope { { "/home/u/Documents", "/" }, { "/home/u/.config/Velmarix Suite" } };
    EXPECT_TRUE(path_in_scope("/home/u/Documents/a.pdf", scope));
    EXPECT_TRUE(path_in_scope("/etc/hosts", scope)); // "/" as a root admits everything
    EXPECT_FALSE(path_in_scope("/home/u/.config/Velmarix Suite", scope));
    EXPECT_FALSE(path_in_scope("/home/u/.config/Velmarix Suite/settings.json", scope));
    EXPECT_TRUE(path_in_scope("/home/u/.config/Velmarix Suite2/x", scope));
    AssetScope none { { "" }, {} };
    EXPECT_FALSE(path_in_scope("/x", none));
}
