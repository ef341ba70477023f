/*
 * Answers request paths from the embedded table. A path is turned into candidate keys, each looked
 * up by binary search over the table's assets, and the first hit is brotli-decompressed from the
 * shared blob at its offset. The binary search needs the assets sorted by path.
 */
#include "asset_server.h"

#include "asset_types.h"
#include "core/fill.h"
#include "core/query_decode.h"

#include <algorithm>
#include <brotli/decode.h>

namespace vone::desktop {

namespace {

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Result<std::string> decompress(EmbeddedTable const& table, EmbeddedAsset const& entry)
{
    // The buffer holds exactly the recorded plain size, and a stream that decodes to any other
    // size is rejected.
    std::string out(entry.plain_size, '\0');
    std::size_t decoded_size = out.size();
    auto const status = BrotliDecoderDecompress(entry.stored_size, table.blob + entry.offset, &decoded_size,
        reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.plain_size)
        return Error { fill("asset not decodable: {}", entry.path) };
    return out;
}

} // namespace

EmbeddedAsset const* find_entry(EmbeddedTable const& table, std::string_view key)
{
    auto const it = std::lower_bound(table.assets.begin(), table.assets.end(), key,
        [](EmbeddedAsset const& entry, std::string_view wanted) { return entry.path < wanted; });
    if (it == table.assets.end() || it->path != key)
        return nullptr;
    return &*it;
}

std::optional<std::string> find_asset_key(EmbeddedTable const& table, std::string_view request_path)
{
    // For "/docs/" the trailing slash is dropped and the candidates are "/docs", "/docs.html",
    // "/docs/index.html", then "/index.html"; an empty path becomes "/index.html".
    auto path = request_path;
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    auto decoded = core::percent_decode(path);
    if (decoded.empty())
        decoded = "index.html";
    else if (decoded.front() == '/')
        decoded.erase(0, 1);

    std::string const key = "/" + decoded;
    for (auto const& candidate : { key, key + ".html", key + "/index.html", std::string("/index.html") }) {
        if (find_entry(table, candidate))
            return candidate;
    }
    return std::nullopt;
}

Result<ServedAsset> serve_asset(EmbeddedTable const& table, std::string_view request_path)
{
    auto key = find_asset_key(table, request_path);
    if (!key)
        return Error { fill("asset not found: {}", request_path) };
    // The entry cannot be null here, since find_asset_key only returns keys it found.
    auto bytes = VONE_TRY(decompress(table, *find_entry(table, *key)));
    ServedAsset served;
    served.content_type = content_type_for(*key);
    served.is_page = ends_with(*key, ".html");
    served.key = std::move(*key);
    served.bytes = std::move(bytes);
    return served;
}

} // namespace vone::desktop
