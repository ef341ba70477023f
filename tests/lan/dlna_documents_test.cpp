// The UPnP documents, the Browse answer and the playlist, as text.
#include "lan/dlna_browse.h"
#include "lan/dlna_documents.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace vone::lan;

// Prefix of every media URL in the expected output, for example BASE + "/media/2".
constexpr std::string_view BASE = "http://192.168.1.5:8096";

// Binary mode keeps the fixture's bytes unchanged for the byte-for-byte comparisons. A file that
// cannot be opened reads as an empty string.
std::string fixture(std::string const& name)
{
    std::ifstream in(std::string(VONE_LAN_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One item per media kind. The first name holds "&", "<" and ">" to exercise escaping, and each
// item's id and size show up in the DIDL output as the item id and the res size.
std::vector<MediaItem> library()
{
    return {
        { 1, "Tom & <Jerry>.mkv", "Films", "/m/Tom & <Jerry>.mkv", "video", "mkv", 1234 },
        { 2, "chanson.flac", "Musique", "/m/chanson.flac", "audio", "flac", 99 },
        { 3, "plage.jpg", "Photos", "/m/plage.jpg", "photo", "jpg", 7 },
    };
}

// Returns the text after the first `open`, up to the next `close`, or "<missing>" when `open` is
// absent. If `close` is absent, the count passed to substr exceeds the remaining length, so the
// rest of the text is returned.
std::string between(std::string const& text, std::string const& open, std::string const& close)
{
    auto const start = text.find(open);
    if (start == std::string::npos)
        return "<missing>";
    auto const end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// "&" is escaped even when it already starts an entity, so "&amp;" becomes "&amp;amp;". The
// explicit length keeps the embedded NUL bytes in the view. Tab, LF and CR survive while the other
// control characters are dropped, and non-ASCII text passes through unchanged.
TEST(DlnaDocuments, EscapesTheFiveCharactersAndDropsForbiddenControls)
{
    struct Case {
        std::string_view raw;
        std::string_view escaped;
    } const cases[] = {
        { "", "" },
        { "Tom & Jerry", "Tom &amp; Jerry" },
        { "&amp;", "&amp;amp;" },
        { "<a href=\"x\">'", "&lt;a href=&quot;x&quot;&gt;&apos;" },
        { std::string_view("a\0b\x01\x08\x0B\x0C\x0E\x1F" "c", 11), "abc" },
        { "tab\tline\ncr\r", "tab\tline\ncr\r" },
        { "été ✓", "été ✓" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dlna_xml_escape(c.raw), c.escaped) << c.raw;
}

// The lookup is exact and case-sensitive, so "MP4" and "" fall back to application/octet-stream
// just like unlisted extensions.
TEST(DlnaDocuments, MimeTypesAndClasses)
{
    struct Case {
        std::string_view ext;
        std::string_view mime;
    } const cases[] = {
        { "mp4", "video/mp4" }, { "m4v", "video/mp4" }, { "mkv", "video/x-matroska" }, { "avi", "video/x-msvideo" },
        { "mov", "video/quicktime" }, { "wmv", "video/x-ms-wmv" }, { "webm", "video/webm" }, { "ts", "video/mp2t" },
        { "m2ts", "video/mp2t" }, { "mpg", "video/mpeg" }, { "mpeg", "video/mpeg" }, { "mp3", "audio/mpeg" },
        { "wav", "audio/wav" }, { "ogg", "audio/ogg" }, { "opus", "audio/ogg" }, { "m4a", "audio/mp4" },
        { "aac", "audio/mp4" }, { "flac", "audio/flac" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" },
        { "png", "image/png" }, { "gif", "image/gif" }, { "webp", "image/webp" },
        { "flv", "application/octet-stream" }, { "ogv", "application/octet-stream" },
        { "wma", "application/octet-stream" }, { "bmp", "application/octet-stream" }, { "", "application/octet-stream" },
        { "MP4", "application/octet-stream" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dlna_mime_for_ext(c.ext), c.mime) << c.ext;
    EXPECT_EQ(dlna_upnp_class("video"), "object.item.videoItem");
    EXPECT_EQ(dlna_upnp_class("audio"), "object.item.audioItem.musicTrack");
    EXPECT_EQ(dlna_upnp_class("photo"), "object.item.imageItem.photo");
}

TEST(DlnaDocuments, DescriptionsByteForByte)
{
    auto const cds = fixture("cds.xml");
    // Size and line count pin the fixture itself, so an edit to the file cannot go unnoticed just
    // because the constant changed along with it.
    EXPECT_EQ(cds.size(), 2549u);
    EXPECT_EQ(std::count(cds.begin(), cds.end(), '\n'), 25);
    EXPECT_EQ(DLNA_CDS_DESCRIPTION, cds);
    // The friendly name contains characters that need escaping, so the expected file shows how
    // they appear inside the description.
    EXPECT_EQ(dlna_device_description("Salon & <Cuisine>", "0f1e2d3c-4b5a-4697-8877-665544332211"),
        fixture("device.xml"));
}

TEST(DlnaDocuments, BrowseEscapesTheListingOnceMoreInsideResult)
{
    auto const items = library();
    auto const answer = dlna_browse(items, "Salon", std::nullopt, BASE);
    EXPECT_TRUE(answer.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope "));
    EXPECT_FALSE(answer.ends_with("\n"));
    // Result carries DIDL-Lite as escaped text, so a name's "&" is escaped twice: "&" becomes
    // "&amp;" in DIDL, then "&amp;amp;" inside Result.
    auto const result = between(answer, "<Result>", "</Result>");
    // The name's ampersand is escaped in the DIDL-Lite text, then that text is escaped as a whole.
    EXPECT_NE(result.find("&lt;dc:title&gt;Tom &amp;amp; &amp;lt;Jerry&amp;gt;.mkv&lt;/dc:title&gt;"),
        std::string::npos)
        << result;
    EXPECT_EQ(between(answer, "<NumberReturned>", "<"), "3");
    EXPECT_EQ(between(answer, "<TotalMatches>", "<"), "3");
    EXPECT_EQ(between(answer, "<UpdateID>", "<"), "1");

    // The res URL is BASE + "/media/" + id, and protocolInfo embeds the MIME type for the
    // extension.
    auto const didl = dlna_didl(dlna_didl_item(items[1], BASE));
    EXPECT_EQ(didl,
        "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"2\" parentID=\"0\" restricted=\"1\">"
        "<dc:title>chanson.flac</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
        "<res size=\"99\" protocolInfo=\"http-get:*:audio/flac:*\">http://192.168.1.5:8096/media/2</res></item></DIDL-Lite>");
}

// An empty library still yields a DIDL-Lite element, just one without items, and the counts are 0.
TEST(DlnaDocuments, EmptyLibraryGivesAnEmptyListing)
{
    auto const answer = dlna_browse({}, "Salon", std::nullopt, BASE);
    EXPECT_NE(answer.find("<Result>&lt;DIDL-Lite "), std::string::npos);
    EXPECT_NE(answer.find("&gt;&lt;/DIDL-Lite&gt;</Result>"), std::string::npos);
    EXPECT_EQ(between(answer, "<NumberReturned>", "<"), "0");
}

// Builds a SOAP Browse request with the given arguments inserted verbatim, so tests can pass
// malformed values such as "x" or " 1 ".
std::string browse_body(std::string_view object, std::string_view flag, std::string_view start, std::string_view count)
{
    return std::string(R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)")
        + R"(<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1"><ObjectID>)" + std::string(object)
        + "</ObjectID><BrowseFlag>" + std::string(flag) + "</BrowseFlag><Filter>*</Filter><StartingIndex>"
        + std::string(start) + "</StartingIndex><RequestedCount>" + std::string(count)
        + "</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
}

// Worked cases over 3 items. Start 2 with count 2 returns only item 3, and count 0 means all that
// remain (start 1 gives 2 and 3). A start past the end returns 0 while the total stays 3. "x"
// reads as 0 and " 1 " as 1. Metadata of "0" is the root container, and an unknown id gives 0 of
// 0.
TEST(DlnaBrowse, PagesAndMetadata)
{
    auto const items = library();
    struct Case {
        std::string body;
        std::string returned;
        std::string total;
        std::vector<std::string> ids; // item ids listed, "0" for the root container
    } const cases[] = {
        { browse_body("0", "BrowseDirectChildren", "0", "0"), "3", "3", { "1", "2", "3" } },
        { browse_body("0", "BrowseDirectChildren", "0", "2"), "2", "3", { "1", "2" } },
        { browse_body("0", "BrowseDirectChildren", "2", "2"), "1", "3", { "3" } },
        { browse_body("0", "BrowseDirectChildren", "1", "0"), "2", "3", { "2", "3" } },
        { browse_body("0", "BrowseDirectChildren", "7", "5"), "0", "3", {} },
        { browse_body("0", "BrowseDirectChildren", "x", " 1 "), "1", "3", { "1" } },
        { browse_body("0", "BrowseMetadata", "0", "0"), "1", "1", { "0" } },
        { browse_body("2", "BrowseMetadata", "0", "0"), "1", "1", { "2" } },
        { browse_body("9", "BrowseMetadata", "0", "0"), "0", "0", {} },
        // No usable request: the whole library, as for a request without a body.
        { browse_body("0", "SomethingElse", "1", "1"), "3", "3", { "1", "2", "3" } },
        { "", "3", "3", { "1", "2", "3" } },
    };
    for (auto const& c : cases) {
        auto const answer = dlna_browse(items, "Salon & co", parse_browse_request(c.body), BASE);
        EXPECT_EQ(between(answer, "<NumberReturned>", "<"), c.returned) << c.body;
        EXPECT_EQ(between(answer, "<TotalMatches>", "<"), c.total) << c.body;
        std::vector<std::string> ids;
        auto const result = between(answer, "<Result>", "</Result>");
        // " id=&quot;" is 10 characters long. The id runs up to the next "&", where the escaped
        // closing quote begins.
        for (std::size_t at = 0; (at = result.find(" id=&quot;", at)) != std::string::npos;) {
            at += 10;
            ids.push_back(result.substr(at, result.find('&', at) - at));
        }
        EXPECT_EQ(ids, c.ids) << c.body;
    }
    // The root container's metadata reports one child per item, and its title is the server name,
    // escaped twice.
    auto const root = dlna_browse(items, "Salon & co", parse_browse_request(browse_body("0", "BrowseMetadata", "0", "0")), BASE);
    EXPECT_NE(root.find("childCount=&quot;3&quot;"), std::string::npos) << root;
    EXPECT_NE(root.find("&lt;dc:title&gt;Salon &amp;amp; co&lt;/dc:title&gt;"), std::string::npos) << root;
}

TEST(DlnaBrowse, ReadsArgumentsWhateverTheirForm)
{
    // Arguments are matched by local name, whatever their prefix or attributes. The ObjectID text
    // is trimmed, and an empty RequestedCount reads as 0.
    auto const request = parse_browse_request(
        "<Browse><ns:ObjectID attr='1'> 0 </ns:ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag>"
        "<StartingIndex>4</StartingIndex><RequestedCount/></Browse>");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->object_id, "0");
    EXPECT_EQ(request->flag, BrowseFlag::DirectChildren);
    EXPECT_EQ(request->starting_index, 4u);
    EXPECT_EQ(request->requested_count, 0u);
    // A request without BrowseFlag, or a body that is not XML, gives no request at all.
    EXPECT_FALSE(parse_browse_request("<Browse><ObjectID>0</ObjectID></Browse>"));
    EXPECT_FALSE(parse_browse_request("not xml at all"));
}

TEST(DlnaDocuments, PlaylistHoldsVideosAndMusicOnly)
{
    auto items = library();
    items[1].name = "line\r\nbreak.flac";
    // Photos are left out. Each CR and LF in a name becomes a space, so "\r\n" gives two spaces,
    // while other characters stay unescaped. An empty result still starts with the "#EXTM3U"
    // header.
    EXPECT_EQ(dlna_m3u(items, BASE),
        "#EXTM3U\n#EXTINF:-1,Tom & <Jerry>.mkv\nhttp://192.168.1.5:8096/media/1\n"
        "#EXTINF:-1,line  break.flac\nhttp://192.168.1.5:8096/media/2\n");
    std::vector<MediaItem> const photos { items[2] };
    EXPECT_EQ(dlna_m3u(photos, BASE), "#EXTM3U\n");
}

} // namespace
