/*
 * Builds the text the LAN media server sends: the device and ContentDirectory descriptions, the
 * SOAP Browse answer around a DIDL-Lite listing, and an M3U playlist. Fixed templates with "{}"
 * slots are filled in order by fill, and server names, item names and bases are passed through
 * dlna_xml_escape first. The pieces nest in a set order: dlna_didl_item or dlna_didl_root make the
 * elements, dlna_didl wraps them, and dlna_browse_answer escapes the whole listing again into the
 * SOAP envelope.
 */
#include "dlna_documents.h"

#include "core/fill.h"

#include <array>
#include <utility>

namespace vone::lan {

namespace {

// Looked up by an exact, case-sensitive match in a linear scan, so "MP4" is not found. The array's
// declared size must equal its entry count, 23.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> MIME_TYPES { {
    { "mp4", "video/mp4" },
    { "m4v", "video/mp4" },
    { "mkv", "video/x-matroska" },
    { "avi", "video/x-msvideo" },
    { "mov", "video/quicktime" },
    { "wmv", "video/x-ms-wmv" },
    { "webm", "video/webm" },
    { "ts", "video/mp2t" },
    { "m2ts", "video/mp2t" },
    { "mpg", "video/mpeg" },
    { "mpeg", "video/mpeg" },
    { "mp3", "audio/mpeg" },
    { "wav", "audio/wav" },
    { "ogg", "audio/ogg" },
    { "opus", "audio/ogg" },
    { "m4a", "audio/mp4" },
    { "aac", "audio/mp4" },
    { "flac", "audio/flac" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "png", "image/png" },
    { "gif", "image/gif" },
    { "webp", "image/webp" },
} };

// The two slots take the friendly name and the UUID that follows "uuid:". The service paths named
// here are the ones a control point requests for the service description, control and events.
constexpr std::string_view DEVICE_DESCRIPTION = R"(<?xml version="1.0" encoding="utf-8"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <device>
    <deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
    <friendlyName>{}</friendlyName>
    <manufacturer>Velmarix</manufacturer>
    <modelName>Velmarix Suite Media Server</modelName>
    <UDN>uuid:{}</UDN>
    <serviceList>
      <service>
        <serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
        <serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>
        <SCPDURL>/dlna/cds.xml</SCPDURL>
        <controlURL>/dlna/control</controlURL>
        <eventSubURL>/dlna/event</eventSubURL>
      </service>
    </serviceList>
  </device>
</root>)";

// Declares only the Browse action, with the argument and state variable names a control point uses
// to build its SOAP request.
constexpr std::string_view CDS_DESCRIPTION = R"(<?xml version="1.0" encoding="utf-8"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <actionList><action><name>Browse</name><argumentList>
    <argument><name>ObjectID</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_ObjectID</relatedStateVariable></argument>
    <argument><name>BrowseFlag</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_BrowseFlag</relatedStateVariable></argument>
    <argument><name>Filter</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Filter</relatedStateVariable></argument>
    <argument><name>StartingIndex</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Index</relatedStateVariable></argument>
    <argument><name>RequestedCount</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
    <argument><name>SortCriteria</name><direction>in</direction><relatedStateVariable>A_ARG_TYPE_SortCriteria</relatedStateVariable></argument>
    <argument><name>Result</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Result</relatedStateVariable></argument>
    <argument><name>NumberReturned</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
    <argument><name>TotalMatches</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_Count</relatedStateVariable></argument>
    <argument><name>UpdateID</name><direction>out</direction><relatedStateVariable>A_ARG_TYPE_UpdateID</relatedStateVariable></argument>
  </argumentList></action></actionList>
  <serviceStateTable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_ObjectID</name><dataType>string</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_BrowseFlag</name><dataType>string</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_Filter</name><dataType>string</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_Index</name><dataType>ui4</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_Count</name><dataType>ui4</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_SortCriteria</name><dataType>string</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_Result</name><dataType>string</dataType></stateVariable>
    <stateVariable sendEvents="no"><name>A_ARG_TYPE_UpdateID</name><dataType>ui4</dataType></stateVariable>
  </serviceStateTable>
</scpd>)";

// The slots, in order, take the escaped DIDL-Lite, NumberReturned and TotalMatches. UpdateID is
// always 1.
constexpr std::string_view BROWSE_ANSWER = R"(<?xml version="1.0" encoding="utf-8"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
  <s:Body>
    <u:BrowseResponse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">
      <Result>{}</Result>
      <NumberReturned>{}</NumberReturned>
      <TotalMatches>{}</TotalMatches>
      <UpdateID>1</UpdateID>
    </u:BrowseResponse>
  </s:Body>
</s:Envelope>)";

constexpr std::string_view DIDL_START = R"(<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" )"
                                        R"(xmlns:dc="http://purl.org/dc/elements/1.1/" )"
                                        R"(xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/">)";
constexpr std::string_view DIDL_END = "</DIDL-Lite>";

// The slots, in order, take the id, title, UPnP class, size in bytes, MIME type, base and the id
// again. parentID "0" places every item directly under the root container.
constexpr std::string_view DIDL_ITEM = R"(<item id="{}" parentID="0" restricted="1"><dc:title>{}</dc:title>)"
                                       R"(<upnp:class>{}</upnp:class>)"
                                       R"(<res size="{}" protocolInfo="http-get:*:{}:*">{}/media/{}</res></item>)";

// parentID "-1" marks the top of the tree. The slots take the child count and the title.
constexpr std::string_view DIDL_ROOT = R"(<container id="0" parentID="-1" restricted="1" childCount="{}">)"
                                       R"(<dc:title>{}</dc:title><upnp:class>object.container.storageFolder</upnp:class>)"
                                       R"(</container>)";

bool is_forbidden_control(char c)
{
    // The unsigned cast keeps bytes 0x80 and above, the parts of multi-byte UTF-8 characters, out
    // of the test. As a signed char they would be negative and compare below 0x20.
    auto const byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

std::string_view const DLNA_CDS_DESCRIPTION = CDS_DESCRIPTION;

std::string dlna_xml_escape(std::string_view text)
{
    std::string out;
    // One eighth extra leaves room for a few entities before the string has to grow.
    out.reserve(text.size() + text.size() / 8);
    for (char const c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Example: "A<B" followed by byte 0x01 becomes "A&lt;B", with the control byte dropped
            // and nothing put in its place.
            if (!is_forbidden_control(c))
                out += c;
        }
    }
    return out;
}

std::string_view dlna_mime_for_ext(std::string_view ext)
{
    for (auto const& [known, mime] : MIME_TYPES) {
        if (known == ext)
            return mime;
    }
    return "application/octet-stream";
}

std::string_view dlna_upnp_class(std::string_view kind)
{
    if (kind == "video")
        return "object.item.videoItem";
    if (kind == "audio")
        return "object.item.audioItem.musicTrack";
    // Every kind other than "video" and "audio", an unknown one included, is classed as a photo.
    return "object.item.imageItem.photo";
}

std::string dlna_device_description(std::string_view server_name, std::string_view device_uuid)
{
    return fill(DEVICE_DESCRIPTION, dlna_xml_escape(server_name), dlna_xml_escape(device_uuid));
}

std::string dlna_didl_item(MediaItem const& item, std::string_view base)
{
    // The class and MIME type come from fixed tables and are not escaped; the name and base are.
    return fill(DIDL_ITEM, item.id, dlna_xml_escape(item.name), dlna_upnp_class(item.kind), item.size,
        dlna_mime_for_ext(item.ext), dlna_xml_escape(base), item.id);
}

std::string dlna_didl_root(std::string_view server_name, std::size_t child_count)
{
    return fill(DIDL_ROOT, child_count, dlna_xml_escape(server_name));
}

std::string dlna_didl(std::string_view elements)
{
    std::string out;
    out.reserve(DIDL_START.size() + elements.size() + DIDL_END.size());
    // The elements are appended as they are, so they must already be escaped, as the item and root
    // builders above escape them.
    out.append(DIDL_START).append(elements).append(DIDL_END);
    return out;
}

std::string dlna_browse_answer(std::string_view didl, std::uint64_t number_returned, std::uint64_t total_matches)
{
    // The listing is escaped as a whole. An item named "A&B" is "A&amp;B" in the DIDL and
    // "A&amp;amp;B" inside Result, which the client unescapes twice to read the name.
    return fill(BROWSE_ANSWER, dlna_xml_escape(didl), number_returned, total_matches);
}

std::string dlna_m3u(std::span<MediaItem const> items, std::string_view base)
{
    std::string out = "#EXTM3U\n";
    for (auto const& item : items) {
        // Only the exact kinds "video" and "audio" are listed.
        if (item.kind != "video" && item.kind != "audio")
            continue;
        std::string name = item.name;
        for (auto& c : name) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        // The -1 after #EXTINF leaves the duration unknown. Only the name is cleaned; the base and
        // id are written as given.
        out += fill("#EXTINF:-1,{}\n{}/media/{}\n", name, base, item.id);
    }
    return out;
}

} // namespace vone::lan
