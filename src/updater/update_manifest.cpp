/*
 * Turns a response body into an UpdateManifest and an UpdateManifest into the UpdateInfo record
 * the pages receive. A body is refused when its JSON has a key twice in one object, lacks a string
 * "version", or has a known member of the wrong type. The manifest's version and the running
 * version are compared as number triples from parse_version, which trims Unicode white space and
 * leading "v" characters first. Both addresses are built from the maker's web host and a fixed
 * path.
 */
#include "updater/update_manifest.h"

#include "core/endpoints.h"
#include "core/fill.h"
#include "core/identity.h"

#include <charconv>
#include <set>
#include <vector>

namespace vone::updater {

namespace {

using core::Json;

constexpr std::string_view MANIFEST_PATH = "/updates/velmarix-suite.json";
constexpr std::string_view PRODUCT_PAGE_PATH = "/suite";

bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// Decodes the UTF-8 sequence that starts at text[i] (its length in length); an invalid byte is a
// one-byte sequence that is never white space.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length)
{
    auto const byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char const first = byte(i);
    length = 1;
    std::size_t extra = 0;
    char32_t value = first;
    // Lead bytes C2 to DF start two-byte sequences. C0, C1 and anything above F4 fall to the last
    // branch. Example: C2 A0 gives 0x02, then (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    if (first >= 0xC2 && first <= 0xDF) {
        extra = 1;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        extra = 2;
        value = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        extra = 3;
        value = first & 0x07;
    } else {
        // A byte below 0x80 is its own character. A stray continuation byte or a refused lead byte
        // becomes U+FFFD with length 1.
        return first < 0x80 ? first : 0xFFFD;
    }
    // Every continuation byte must lie inside the text. A sequence cut short by the end of the
    // text is U+FFFD, and only its first byte is consumed.
    if (i + extra >= text.size())
        return 0xFFFD;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // The length is set only on success, so the scan moves past an invalid sequence one byte at a
    // time.
    length = extra + 1;
    return value;
}

// Removes Unicode white space at both ends of a UTF-8 text.
std::string_view trim_unicode(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 1;
        if (!is_unicode_space(decode_at(text, start, length)))
            break;
        start += length;
    }
    text.remove_prefix(start);
    // From the end: find the last character that is not white space by walking forward.
    std::size_t keep = 0;
    // keep ends up just past the last character that is not white space. Example: "a" followed by
    // C2 A0 gives keep = 1, so only "a" remains.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        bool const space = is_unicode_space(decode_at(text, i, length));
        i += length;
        if (!space)
            keep = i;
    }
    return text.substr(0, keep);
}

std::uint32_t read_piece(std::string_view piece)
{
    if (piece.starts_with('+'))
        piece.remove_prefix(1);
    // The plus sign is removed before from_chars is called. A leading minus sign or space then
    // makes the piece 0, because the first character must be a digit.
    if (piece.empty() || piece.front() < '0' || piece.front() > '9')
        return 0;
    std::uint32_t value = 0;
    auto const [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A value too large for 32 bits, or trailing text as in "3rc1", also counts 0.
    if (ec != std::errc() || end != piece.data() + piece.size())
        return 0;
    return value;
}

// A string member: absent gives the empty text; null or another type makes the manifest invalid.
bool read_text(Json const& object, char const* key, std::string& out)
{
    auto const it = object.find(key);
    // An absent key leaves out as it was, which is the empty default in a fresh record.
    if (it == object.end())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

// A section: absent or null is nothing; an object is read; anything else makes the manifest invalid.
template <typename Links>
bool read_section(Json const& manifest, char const* key, std::optional<Links>& out,
    std::initializer_list<std::pair<char const*, std::string Links::*>> members)
{
    auto const it = manifest.find(key);
    // A null section counts the same as an absent one. Inside the section, a missing member is
    // left empty.
    if (it == manifest.end() || it->is_null())
        return true;
    if (!it->is_object())
        return false;
    Links links;
    for (auto const& [name, member] : members) {
        if (!read_text(*it, name, links.*member))
            return false;
    }
    out = std::move(links);
    return true;
}

} // namespace

std::string manifest_url() { return fill("https://{}{}", core::MAKER_WEB_HOST, MANIFEST_PATH); }

std::string product_page_url() { return fill("https://{}{}", core::MAKER_WEB_HOST, PRODUCT_PAGE_PATH); }

VersionTriple parse_version(std::string_view text)
{
    text = trim_unicode(text);
    // Several leading "v" characters are all removed. The "v" is looked for only after trimming.
    while (text.starts_with('v'))
        text.remove_prefix(1);
    std::uint32_t pieces[3] = { 0, 0, 0 };
    for (std::size_t index = 0; index < 3; ++index) {
        auto const dot = text.find('.');
        pieces[index] = read_piece(text.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return { pieces[0], pieces[1], pieces[2] };
}

std::optional<UpdateManifest> read_update_manifest(std::string_view body)
{
    // The JSON reader keeps the last of two equal keys without a word; the manifest's rules refuse
    // them, so the keys of every open object are tracked while parsing.
    std::vector<std::set<std::string>> open_objects;
    bool duplicate = false;
    // Each object gets its own key set, pushed when the object starts and popped when it ends. The
    // same key in two different objects is allowed. The callback returns true, so nothing is
    // dropped.
    auto const watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open_objects.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open_objects.empty())
                open_objects.pop_back();
        } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
            if (!open_objects.back().insert(parsed.get<std::string>()).second)
                duplicate = true;
        }
        return true;
    };
    // Exceptions are turned off, so malformed text or trailing text gives a discarded value
    // instead of a throw.
    Json document = Json::parse(body.begin(), body.end(), watch, false);
    if (document.is_discarded() || duplicate || !document.is_object())
        return std::nullopt;

    UpdateManifest manifest;
    auto const version = document.find("version");
    // "version" is the only member that must be present.
    if (version == document.end() || !version->is_string())
        return std::nullopt;
    manifest.version = version->get<std::string>();
    if (!read_text(document, "notes", manifest.notes) || !read_text(document, "releasedAt", manifest.released_at))
        return std::nullopt;
    if (!read_section<UpdateWindowsLinks>(document, "windows", manifest.windows,
            { { "msiUrl", &UpdateWindowsLinks::msi_url }, { "exeUrl", &UpdateWindowsLinks::exe_url },
                { "msiSha256", &UpdateWindowsLinks::msi_sha256 }, { "exeSha256", &UpdateWindowsLinks::exe_sha256 } }))
        return std::nullopt;
    if (!read_section<UpdateMacosLinks>(document, "macos", manifest.macos,
            { { "dmgUrl", &UpdateMacosLinks::dmg_url }, { "dmgSha256", &UpdateMacosLinks::dmg_sha256 } }))
        return std::nullopt;
    if (!read_section<UpdateLinuxLinks>(document, "linux", manifest.linux_links,
            { { "appimageUrl", &UpdateLinuxLinks::appimage_url },
                { "appimageSha256", &UpdateLinuxLinks::appimage_sha256 },
                { "debUrl", &UpdateLinuxLinks::deb_url }, { "debSha256", &UpdateLinuxLinks::deb_sha256 } }))
        return std::nullopt;
    return manifest;
}

void to_json(core::OrderedJson& j, UpdateInfo const& info)
{
    // Member names are camelCase, and OrderedJson keeps them in the order given here.
    j = { { "currentVersion", info.current_version }, { "latestVersion", info.latest_version },
        { "updateAvailable", info.update_available }, { "notes", info.notes }, { "releasedAt", info.released_at },
        { "downloadUrl", info.download_url }, { "online", info.online } };
}

UpdateInfo offline_update_info()
{
    // update_available and online stay false. This lets the pages tell this record apart from a
    // fetched one.
    UpdateInfo info;
    info.current_version = std::string(core::APP_VERSION);
    info.latest_version = std::string(core::APP_VERSION);
    return info;
}

UpdateInfo online_update_info(UpdateManifest const& manifest)
{
    UpdateInfo info;
    info.current_version = std::string(core::APP_VERSION);
    info.latest_version = manifest.version;
    // The comparison uses triples, not text, so "1.10.0" is newer than "1.9.0". An equal version,
    // or one that cannot be read (which counts as 0.0.0), shows no update.
    info.update_available = parse_version(manifest.version) > parse_version(core::APP_VERSION);
    info.notes = manifest.notes;
    info.released_at = manifest.released_at;
    // Only the Linux links decide the address. The AppImage comes first, then the .deb, then the
    // product page.
    if (manifest.linux_links && !manifest.linux_links->appimage_url.empty())
        info.download_url = manifest.linux_links->appimage_url;
    else if (manifest.linux_links && !manifest.linux_links->deb_url.empty())
        info.download_url = manifest.linux_links->deb_url;
    else
        info.download_url = product_page_url();
    info.online = true;
    return info;
}

} // namespace vone::updater
