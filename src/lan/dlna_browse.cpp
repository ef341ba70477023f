/*
 * Reads a ContentDirectory Browse request out of a SOAP body with a small text scan instead of an
 * XML parser, and answers it from the media library. element_text finds an argument by its local
 * name, and the number helpers turn malformed values into 0 or nothing. dlna_browse then picks the
 * root's metadata, one item's metadata or a page of items, and renders each through the builders
 * of dlna_documents.
 */
#include "dlna_browse.h"

#include "dlna_documents.h"

#include <algorithm>
#include <charconv>

namespace vone::lan {

namespace {

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':';
}

// Only the five named entities are decoded; numeric references such as "&#38;" stay as typed. The
// scan is a single pass, so "&amp;lt;" becomes "&lt;", not "<".
std::string xml_unescape(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> ENTITIES[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' },
    };
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        bool replaced = false;
        if (text.front() == '&') {
            for (auto const& [entity, c] : ENTITIES) {
                if (text.starts_with(entity)) {
                    out += c;
                    text.remove_prefix(entity.size());
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

// The text of the first element whose local name is name ("<name>", "<u:name attr…>"), unescaped;
// "" for an empty element, nothing when there is no such element.
std::optional<std::string> element_text(std::string_view body, std::string_view name)
{
    std::size_t from = 0;
    // A closing tag "</x>" yields an empty name, since '/' is not a name character, and is
    // skipped. The search resumes after the name, so the loop always moves forward.
    while ((from = body.find('<', from)) != std::string_view::npos) {
        auto const start = from + 1;
        auto end = start;
        while (end < body.size() && is_name_char(body[end]))
            ++end;
        auto qualified = body.substr(start, end - start);
        from = end;
        // The prefix is cut at the last colon, so "u:BrowseFlag" has the local name "BrowseFlag".
        auto const colon = qualified.rfind(':');
        auto const local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        if (local != name)
            continue;
        auto const close = body.find('>', end);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (body[close - 1] == '/')
            return std::string();
        // The text runs to the next "</", so a child element inside would cut it short.
        auto const text_end = body.find("</", close + 1);
        if (text_end == std::string_view::npos)
            return std::nullopt;
        return xml_unescape(body.substr(close + 1, text_end - close - 1));
    }
    return std::nullopt;
}

std::string trimmed(std::string text)
{
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    auto const first = std::find_if_not(text.begin(), text.end(), blank);
    return std::string(first, text.end());
}

std::uint64_t number_or_zero(std::optional<std::string> const& text)
{
    if (!text)
        return 0;
    // Example: " 12 " gives 12. "-1", "12x" and any value past 2^64−1 give 0.
    auto const value = trimmed(*text);
    std::uint64_t number = 0;
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        return 0;
    return number;
}

std::optional<std::uint64_t> item_id(std::string_view text)
{
    std::uint64_t id = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // No trimming here: "3" is id 3, while " 3" and "" give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

std::string whole_library(std::span<MediaItem const> items, std::string_view base)
{
    std::string elements;
    for (auto const& item : items)
        elements += dlna_didl_item(item, base);
    // Both counts are the library size, since the whole list is returned.
    return dlna_browse_answer(dlna_didl(elements), items.size(), items.size());
}

} // namespace

std::optional<BrowseRequest> parse_browse_request(std::string_view body)
{
    auto const flag = element_text(body, "BrowseFlag");
    if (!flag)
        return std::nullopt;
    BrowseRequest request;
    auto const flag_text = trimmed(*flag);
    if (flag_text == "BrowseMetadata")
        request.flag = BrowseFlag::Metadata;
    else if (flag_text == "BrowseDirectChildren")
        request.flag = BrowseFlag::DirectChildren;
    else
        return std::nullopt;
    // A request without an ObjectID is treated as a request on the root.
    request.object_id = trimmed(element_text(body, "ObjectID").value_or("0"));
    request.starting_index = number_or_zero(element_text(body, "StartingIndex"));
    request.requested_count = number_or_zero(element_text(body, "RequestedCount"));
    return request;
}

std::string dlna_browse(std::span<MediaItem const> items, std::string_view server_name,
    std::optional<BrowseRequest> const& request, std::string_view base)
{
    if (!request)
        return whole_library(items, base);
    if (request->flag == BrowseFlag::Metadata) {
        if (request->object_id == "0")
            return dlna_browse_answer(dlna_didl(dlna_didl_root(server_name, items.size())), 1, 1);
        // "0" was handled above. "abc", "0x2", and any id of 0 or past the library's end fall
        // through to the empty answer.
        auto const id = item_id(request->object_id);
        // Ids are positions from 1, so the item of an id is found at once.
        if (id && *id >= 1 && *id <= items.size())
            return dlna_browse_answer(dlna_didl(dlna_didl_item(items[*id - 1], base)), 1, 1);
        return dlna_browse_answer(dlna_didl(""), 0, 0);
    }
    // The object id is not consulted for children, so every container lists the library. Example:
    // with 10 items, start 8 and count 5 give first 8, available 2, count 2, NumberReturned 2 and
    // TotalMatches 10. A start of 15 is clamped to 10 and gives an empty page.
    auto const first = std::min<std::uint64_t>(request->starting_index, items.size());
    auto const available = items.size() - first;
    auto const count = request->requested_count == 0 ? available : std::min(available, request->requested_count);
    std::string elements;
    for (auto const& item : items.subspan(first, count))
        elements += dlna_didl_item(item, base);
    return dlna_browse_answer(dlna_didl(elements), count, items.size());
}

} // namespace vone::lan
