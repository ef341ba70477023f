// Answers a request path of the page origin from the embedded front end: the lookup rules with their
// fallbacks to the page, the content type, and whether the answer is a page that gets the policy.
#pragma once

#include "core/result.h"
#include "embedded_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace vone::desktop {

struct ServedAsset {
    std::string key;          // the table entry that answered, "/index.html"
    std::string bytes;        // plain bytes
    std::string_view content_type;
    bool is_page = false;     // an HTML page: sent with the content security policy
};

// The table key that answers a request path, or nothing when even the page is missing.
std::optional<std::string> find_asset_key(EmbeddedTable const& table, std::string_view request_path);

// The key's entry decompressed, or "asset not found: {path}".
Result<ServedAsset> serve_asset(EmbeddedTable const& table, std::string_view request_path);

EmbeddedAsset const* find_entry(EmbeddedTable const& table, std::string_view key);

} // namespace vone::desktop
