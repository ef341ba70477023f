// The asset scheme's scope: which local files a page may load through vone-asset://localhost/.
// Paths are compared after canonicalisation, so ".." and symbolic links cannot leave a scope folder.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace vone::desktop {

struct AssetScope {
    std::vector<std::string> roots;    // folders whose whole subtree is allowed
    std::vector<std::string> excluded; // folders never reachable, even inside a root
};

// The URL of a local path under the asset scheme ("vone-asset://localhost/%2Fhome%2F…").
std::string asset_url(std::string_view path);

// True when the canonical path lies in a root (at any depth) and in no excluded folder. Roots and
// exclusions are canonical too.
bool path_in_scope(std::string_view canonical_path, AssetScope const& scope);

// Resolves the path of an asset request (the URL path, percent-encoded) to a canonical path of a regular
// file inside the scope. Errors are for the log; the page sees a refused request.
Result<std::string> resolve_asset_request(std::string_view url_path, AssetScope const& scope);

// The canonical form of an existing folder, or "" when it does not exist.
std::string canonical_folder(std::string_view path);

} // namespace vone::desktop
