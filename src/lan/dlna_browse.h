// The ContentDirectory Browse action: what a control point asks in its SOAP body, and the answer.
#pragma once

#include "media_library.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vone::lan {

enum class BrowseFlag { DirectChildren, Metadata };

struct BrowseRequest {
    std::string object_id;
    BrowseFlag flag = BrowseFlag::DirectChildren;
    std::uint64_t starting_index = 0;
    std::uint64_t requested_count = 0; // 0 asks for everything from starting_index on
};

// The Browse arguments of a SOAP body, matched by element name whatever their namespace prefix.
// Nothing when the body holds no BrowseFlag of a known value: such a request gets the whole library.
// Missing or malformed numbers count as 0.
std::optional<BrowseRequest> parse_browse_request(std::string_view body);

// The Browse answer for a request (or for none): the whole library as children of the root, a page of
// it (NumberReturned counts the page, TotalMatches the library), the root container's own metadata
// for object "0", or one item's metadata for its id; an unknown object gives an empty result.
std::string dlna_browse(std::span<MediaItem const> items, std::string_view server_name,
    std::optional<BrowseRequest> const& request, std::string_view base);

} // namespace vone::lan
