// The web player page of the LAN media server: one French page that lists the library and plays it
// in any browser on the network.
#pragma once

#include "media_library.h"

#include <span>
#include <string>
#include <string_view>

namespace vone::lan {

// The items as the page's script receives them: a JSON array of records with id, name, folder, kind,
// ext and size (never the local path), with "<", ">", "&", U+2028 and U+2029 written as \u escapes so
// that no name can end the script element or the script's line.
std::string dlna_page_items_json(std::span<MediaItem const> items);

// The whole page: the server name (escaped) in its title and heading, the items in its script.
std::string dlna_web_page(std::string_view server_name, std::span<MediaItem const> items);

} // namespace vone::lan
