#include "asset_pack.h"

#include "asset_types.h"
#include "core/fill.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <set>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <fstream>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sstream>
#include <system_error>
#include <thread>

namespace vone::desktop {

namespace fs = std::filesystem;

namespace {

// Small files get the best ratio; past this size quality 11 costs seconds per megabyte for a few per
// cent, and the large files (the recognition core, its language data) are mostly compressed already.
constexpr std::uint64_t BEST_QUALITY_LIMIT = 2 * 1024 * 1024;
constexpr int LARGE_FILE_QUALITY = 9;

Result<std::string> read_whole(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error { fill("cannot read {}", path.string()) };
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return Error { fill("cannot read {}", path.string()) };
    return bytes.str();
}

Result<void> write_whole(fs::path const& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Error { fill("cannot write {}", path.string()) };
    return {};
}

// Writes only when the contents differ, so that an unchanged front end does not recompile the table.
Result<void> write_if_changed(fs::path const& path, std::string_view bytes)
{
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
        auto existing = read_whole(path);
        if (existing && existing.value() == bytes)
            return {};
    }
    return write_whole(path, bytes);
}

std::string cpp_string_literal(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c >= 0x7f) {
            // Octal escapes of three digits cannot swallow the character that follows.
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out.append(buffer);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

// The path as the assembler's .incbin reads it between double quotes.
std::string assembler_string(std::string const& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string script_hash_source(std::string_view sha256_base64) { return fill("'sha256-{}'", sha256_base64); }

std::string sha256_base64(std::string_view bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), digest);
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    int const length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char const*>(encoded), static_cast<std::size_t>(length));
}

Result<std::string> brotli_compress(std::string_view plain, int quality)
{
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    if (out.empty()) // the size computation overflowed
        return Error { "input too large for brotli" };
    std::size_t encoded_size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
            reinterpret_cast<uint8_t const*>(plain.data()), &encoded_size, reinterpret_cast<uint8_t*>(out.data())))
        return Error { "brotli compression failed" };
    out.resize(encoded_size);
    return out;
}

Result<std::string> brotli_decompress(std::string_view compressed, std::uint64_t expected_size)
{
    std::string out(expected_size, '\0');
    std::size_t decoded_size = out.size();
    auto const status = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<uint8_t const*>(compressed.data()),
        &decoded_size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != expected_size)
        return Error { "brotli stream does not decode to the recorded size" };
    return out;
}

Result<std::vector<PackedFile>> pack_folder(fs::path const& root)
{
    std::vector<std::pair<std::string, fs::path>> sources;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec);
    if (ec)
        return Error { fill("cannot list {}: {}", root.string(), ec.message()) };
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return Error { fill("cannot list {}: {}", root.string(), ec.message()) };
        if (!it->is_regular_file(ec))
            continue;
        auto const relative = fs::relative(it->path(), root, ec).generic_string();
        sources.emplace_back("/" + relative, it->path());
    }
    std::sort(sources.begin(), sources.end());

    std::vector<PackedFile> files(sources.size());
    std::vector<std::optional<Error>> failures(sources.size());
    std::atomic<std::size_t> next { 0 };
    auto const work = [&] {
        for (std::size_t i = next++; i < sources.size(); i = next++) {
            auto plain = read_whole(sources[i].second);
            if (!plain) {
                failures[i] = plain.error();
                continue;
            }
            int const quality = plain->size() <= BEST_QUALITY_LIMIT ? BROTLI_MAX_QUALITY : LARGE_FILE_QUALITY;
            auto compressed = brotli_compress(plain.value(), quality);
            if (!compressed) {
                failures[i] = Error { fill("{}: {}", sources[i].first, compressed.error().text) };
                continue;
            }
            files[i] = PackedFile { sources[i].first, std::move(compressed).value(), plain->size(),
                sha256_base64(plain.value()) };
        }
    };
    std::vector<std::thread> threads;
    auto const count = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back(work);
    for (auto& thread : threads)
        thread.join();
    for (auto& failure : failures) {
        if (failure)
            return *failure;
    }
    return files;
}

Result<void> write_table_sources(std::vector<PackedFile> const& files, fs::path const& source_path,
    fs::path const& blob_path)
{
    std::string blob;
    std::ostringstream entries;
    std::ostringstream hashes;
    // Scripts with the same bytes (the bundler's empty chunks) share one source in the policy.
    std::set<std::string> listed_hashes;
    for (auto const& file : files) {
        // Each file starts on a 16-byte boundary; the padding is never read.
        blob.resize((blob.size() + 15) / 16 * 16, '\0');
        entries << "    { " << cpp_string_literal(file.path) << ", " << blob.size() << "u, " << file.compressed.size()
                << "u, " << file.plain_size << "u, " << cpp_string_literal(file.sha256_base64) << " },\n";
        blob.append(file.compressed);
        if (is_script_path(file.path) && listed_hashes.insert(file.sha256_base64).second)
            hashes << "    " << cpp_string_literal(script_hash_source(file.sha256_base64)) << ",\n";
    }
    // The assembler wants at least one byte after the label; an empty front end still builds.
    if (blob.empty())
        blob.push_back('\0');

    auto const blob_name = fs::absolute(blob_path).string();
    std::ostringstream source;
    source << "// Generated by vone-asset-gen from the built front end. Do not edit.\n"
              "#include \"desktop/embedded_table.h\"\n\n"
              "// The compressed bytes are linked in as they are, without passing through the compiler.\n"
              "__asm__(\".section .rodata\\n\"\n"
              "        \".balign 16\\n\"\n"
              "        \".globl vone_embedded_blob\\n\"\n"
              "        \".hidden vone_embedded_blob\\n\"\n"
              "        \"vone_embedded_blob:\\n\"\n"
              "        \".incbin \\\""
           << assembler_string(assembler_string(blob_name))
           << "\\\"\\n\"\n"
              "        \".previous\\n\");\n\n"
              "extern \"C\" unsigned char const vone_embedded_blob[];\n\n"
              "namespace vone::desktop {\n\nnamespace {\n\n"
              "constexpr EmbeddedAsset ASSETS[] = {\n"
           << entries.str()
           << (files.empty() ? "    { \"\", 0u, 0u, 0u, \"\" },\n" : "")
           << "};\n\n"
              "constexpr std::string_view SCRIPT_HASHES[] = {\n"
           << hashes.str() << "    \"\",\n};\n\n"
              "} // namespace\n\n"
              "EmbeddedTable const& embedded_table()\n{\n"
              "    static EmbeddedTable const table {\n"
              "        std::span<EmbeddedAsset const>(ASSETS, "
           << files.size()
           << "u),\n"
              "        vone_embedded_blob,\n"
              "        std::span<std::string_view const>(SCRIPT_HASHES, std::size(SCRIPT_HASHES) - 1),\n"
              "    };\n"
              "    return table;\n}\n\n"
              "} // namespace vone::desktop\n";

    VONE_TRY_VOID(write_if_changed(blob_path, blob));
    return write_if_changed(source_path, source.str());
}

} // namespace vone::desktop
