// The table linked into the program, checked against the built front end it was generated from.
#include "desktop/asset_pack.h"
#include "desktop/asset_server.h"
#include "desktop/asset_types.h"
#include "desktop/embedded_table.h"

#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace vone::desktop;

namespace {

// The built front-end folder, named by the VONE_TEST_FRONTEND_DIST macro.
fs::path const DIST = VONE_TEST_FRONTEND_DIST;

// Reads the whole file as bytes, so NUL bytes and binary content are kept.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The digest as the openssl program computes it, independently of the generator's code.
std::string openssl_sha256_base64(fs::path const& file, fs::path const& scratch)
{
    // Two openssl runs: dgst writes the raw digest to a scratch file, and base64 -A encodes it on
    // one line. Trailing newline characters are then stripped.
    auto const digest = (scratch / "digest.bin").string();
    // Runs a program found on PATH and returns its standard output, failing the test if it cannot
    // be started. argv points into args, which lives until the lambda returns.
    auto const run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        gchar* out = nullptr;
        gint status = 0;
        GError* error = nullptr;
        bool const ok = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
            &status, &error);
        EXPECT_TRUE(ok) << (error ? error->message : "");
        g_clear_error(&error);
        std::string text = out ? out : "";
        g_free(out);
        return text;
    };
    run({ "openssl", "dgst", "-sha256", "-binary", "-out", digest, file.string() });
    auto text = run({ "openssl", "base64", "-A", "-in", digest });
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

// Builds the set of table paths and the set of regular files under the folder, each written as a
// slash followed by its path relative to the folder. It then serves every entry by its own path
// and compares the bytes with the source file.
TEST(EmbeddedTable, HoldsEveryFileOfTheFrontEndAndEachDecodesToItsSource)
{
    auto const& table = embedded_table();
    std::set<std::string> on_disk;
    for (auto const& entry : fs::recursive_directory_iterator(DIST)) {
        if (entry.is_regular_file())
            on_disk.insert("/" + fs::relative(entry.path(), DIST).generic_string());
    }
    std::set<std::string> embedded;
    for (auto const& asset : table.assets)
        embedded.insert(std::string(asset.path));
    EXPECT_EQ(embedded, on_disk);
    ASSERT_TRUE(embedded.count("/index.html"));

    for (auto const& asset : table.assets) {
        SCOPED_TRACE(std::string(asset.path));
        auto served = serve_asset(table, asset.path);
        ASSERT_TRUE(served) << served.error().text;
        EXPECT_EQ(served->key, asset.path);
        // Dropping the leading slash makes the key relative to the front-end folder.
        EXPECT_TRUE(served->bytes == read_file(DIST / std::string(asset.path).substr(1)));
    }
}

TEST(EmbeddedTable, ScriptHashesMatchOpensslForEveryScript)
{
    auto const& table = embedded_table();
    // A scratch folder named by process id holds the digest files and is removed once the hashes
    // are read.
    auto const scratch = fs::temp_directory_path() / ("vone-hash-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::set<std::string> expected;
    for (auto const& entry : fs::recursive_directory_iterator(DIST)) {
        auto const name = entry.path().filename().string();
        if (entry.is_regular_file() && (name.ends_with(".js") || name.ends_with(".mjs")))
            expected.insert("'sha256-" + openssl_sha256_base64(entry.path(), scratch) + "'");
    }
    fs::remove_all(scratch);
    ASSERT_FALSE(expected.empty());
    std::set<std::string> listed(table.script_hashes.begin(), table.script_hashes.end());
    EXPECT_EQ(listed, expected);
    // The size check shows the table lists no hash twice, which the set alone would hide.
    EXPECT_EQ(listed.size(), table.script_hashes.size());
}

// The generator run on a small folder of its own, written out and read back through a table built
// from the packed files, exercises names with blanks, nesting, binary and empty files.
class PackedFolder : public ::testing::Test {
protected:
    // The packed files go into one blob, each starting at a multiple of 16 bytes: a blob of 37
    // bytes is padded to 48 before the next file. Each file is described by an EmbeddedAsset
    // holding its offset, packed size, plain size and digest.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("vone-pack-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "deep/er");
        write("index.html", "<!doctype html><title>t</title>");
        write("a b.js", "console.log('blank in the name');");
        // The content holds NUL bytes, so its length of 8 is given explicitly.
        write("deep/er/core.wasm", std::string("\0asm\1\0\0\0", 8));
        write("deep/index.html", "folder page");
        write("empty.json", "");
        write("docs.html", "docs page");
        auto packed = pack_folder(m_root);
        ASSERT_TRUE(packed) << packed.error().text;
        m_files = std::move(packed).value();
        for (auto const& file : m_files) {
            m_blob.resize((m_blob.size() + 15) / 16 * 16);
            m_assets.push_back({ file.path, m_blob.size(), file.compressed.size(), file.plain_size, file.sha256_base64 });
            m_blob += file.compressed;
        }
        m_table.assets = m_assets;
        // The table points into m_blob, so m_blob must not grow or change while m_table is used.
        m_table.blob = reinterpret_cast<unsigned char const*>(m_blob.data());
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(std::string const& name, std::string const& bytes)
    {
        std::ofstream(m_root / name, std::ios::binary) << bytes;
    }

    fs::path m_root;
    std::vector<PackedFile> m_files;
    std::vector<EmbeddedAsset> m_assets;
    std::string m_blob;
    EmbeddedTable m_table;
};

TEST_F(PackedFolder, PacksEveryFileSortedWithItsDigest)
{
    std::vector<std::string> paths;
    for (auto const& file : m_files)
        paths.push_back(file.path);
    // The paths come back sorted, so the script with a blank in its name is first and m_files[4]
    // is /empty.json.
    EXPECT_EQ(paths, (std::vector<std::string> { "/a b.js", "/deep/er/core.wasm", "/deep/index.html", "/docs.html",
                         "/empty.json", "/index.html" }));
    // SHA-256 of the empty input, as published with the algorithm.
    EXPECT_EQ(m_files[4].sha256_base64, "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(m_files[4].plain_size, 0u);
}

TEST_F(PackedFolder, WrittenSourcesListEveryFileAndOnlyScriptHashes)
{
    auto const source = m_root / "out/table.cpp";
    fs::create_directories(source.parent_path());
    // Writes the C++ source and the blob file. m_files[0] is the script /a b.js, whose hash must
    // appear. m_files[5] is /index.html, whose hash must not.
    ASSERT_TRUE(write_table_sources(m_files, source, m_root / "out/table.bin"));
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    auto const generated = text.str();
    EXPECT_NE(generated.find("\"/a b.js\""), std::string::npos);
    EXPECT_NE(generated.find("\"/deep/er/core.wasm\""), std::string::npos);
    EXPECT_NE(generated.find("\"'sha256-" + m_files[0].sha256_base64 + "'\""), std::string::npos);
    EXPECT_EQ(generated.find("\"'sha256-" + m_files[5].sha256_base64 + "'\""), std::string::npos);
    // The blob file holds at least the packed bytes as laid out here.
    EXPECT_EQ(fs::file_size(m_root / "out/table.bin") >= m_blob.size(), true);

    // An unchanged table is not rewritten, so the program is not rebuilt for nothing.
    auto const before = fs::last_write_time(source);
    ASSERT_TRUE(write_table_sources(m_files, source, m_root / "out/table.bin"));
    // A second write of the same files leaves the modification time as it was.
    EXPECT_EQ(fs::last_write_time(source), before);
}

TEST_F(PackedFolder, RequestPathsFollowTheLookupRules)
{
    struct Case {
        std::string_view request, key, type;
        bool page;
    };
    // An empty path or "/" gives /index.html, a name with no extension is served by name.html or
    // name/index.html, a trailing slash is dropped and escapes are decoded. Both dot-dot cases,
    // like any other unknown path, get /index.html as a page.
    Case const cases[] = {
        { "/", "/index.html", "text/html", true },
        { "", "/index.html", "text/html", true },
        { "/index.html", "/index.html", "text/html", true },
        { "/nothing-here", "/index.html", "text/html", true },
        { "/docs", "/docs.html", "text/html", true },
        { "/deep", "/deep/index.html", "text/html", true },
        { "/deep/", "/deep/index.html", "text/html", true },
        { "/a%20b.js", "/a b.js", "text/javascript", false },
        { "/a b.js/", "/a b.js", "text/javascript", false },
        { "/deep/er/core.wasm", "/deep/er/core.wasm", "application/wasm", false },
        { "/empty.json", "/empty.json", "application/json", false },
        { "/../index.html", "/index.html", "text/html", true },
        { "/deep/er/../../docs.html", "/index.html", "text/html", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.request));
        auto served = serve_asset(m_table, c.request);
        ASSERT_TRUE(served) << served.error().text;
        EXPECT_EQ(served->key, c.key);
        EXPECT_EQ(served->content_type, c.type);
        EXPECT_EQ(served->is_page, c.page);
    }
    // An empty file is found and served as empty bytes rather than treated as missing.
    auto empty = serve_asset(m_table, "/empty.json");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->bytes, "");
}

TEST_F(PackedFolder, WithoutThePageAnUnknownPathIsNotFound)
{
    // Without /index.html there is no fallback page, so an unknown path is an error with this
    // text, while /docs still finds /docs.html.
    std::erase_if(m_assets, [](EmbeddedAsset const& a) { return a.path == "/index.html"; });
    m_table.assets = m_assets;
    auto served = serve_asset(m_table, "/nope");
    ASSERT_FALSE(served);
    EXPECT_EQ(served.error().text, "asset not found: /nope");
    EXPECT_TRUE(serve_asset(m_table, "/docs"));
}
