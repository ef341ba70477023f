// The UPnP documents of the LAN media server (device and ContentDirectory descriptions, the Browse
// answer with its DIDL-Lite listing) and its M3U playlist: pure text built from the library.
#pragma once

#include "media_library.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vone::lan {

// "&", "<", ">", the double quote and the apostrophe as XML entities; the control characters XML 1.0
// forbids (all below U+0020 but tab, line feed and carriage return) are left out, since a single one
// makes the whole document unreadable for a television.
std::string dlna_xml_escape(std::string_view text);

// The Content-Type this server sends for an extension in lower case; "application/octet-stream" for
// every extension it does not know.
std::string_view dlna_mime_for_ext(std::string_view ext);

// The UPnP class of an item kind.
std::string_view dlna_upnp_class(std::string_view kind);

// The device description; the name is escaped here, and device_uuid is the UUID without "uuid:".
std::string dlna_device_description(std::string_view server_name, std::string_view device_uuid);

// The ContentDirectory service description: a fixed document.
extern std::string_view const DLNA_CDS_DESCRIPTION;

// One DIDL-Lite item element for a library item, its resource at "{base}/media/{id}".
std::string dlna_didl_item(MediaItem const& item, std::string_view base);
// The root container "0" with its child count, for a metadata request on the root.
std::string dlna_didl_root(std::string_view server_name, std::size_t child_count);
// The DIDL-Lite document around some item or container elements.
std::string dlna_didl(std::string_view elements);

// The SOAP answer of a Browse action: the DIDL-Lite text escaped once more inside Result.
std::string dlna_browse_answer(std::string_view didl, std::uint64_t number_returned, std::uint64_t total_matches);

// "#EXTM3U", then the videos and music of the library in id order; photos are left out. Line breaks in
// a name become blanks, so a name can never add a line of its own.
std::string dlna_m3u(std::span<MediaItem const> items, std::string_view base);

} // namespace vone::lan
