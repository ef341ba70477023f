/*
 * Downloads a font family in two steps. First a stylesheet request goes to the stylesheet host,
 * tried with up to three query forms. Then one file request per claimed face slot goes to the file
 * host. parse_font_stylesheet splits the stylesheet at each @font-face mark, maps each block to a
 * slot by its weight and style, and keeps a file path only when the URL points at the expected
 * host. Each usable file is written atomically into the cache under the family's slug.
 */
#include "font_download.h"

#include "font_cache.h"
#include "unicode_text.h"

#include "core/endpoints.h"
#include "core/fill.h"
#include "core/http_get.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <array>

namespace vone::docs {

namespace {

constexpr std::string_view EMPTY_FONT_NAME = "Nom de police vide.";
constexpr std::string_view FONT_NOT_FREE = "Police « {} » non disponible gratuitement.";

constexpr std::string_view FONT_FACE_MARK = "@font-face";
constexpr std::string_view ACCEPT_HEADER = "Accept: */*\r\n";
constexpr mode_t FONT_FILE_MODE = 0666; // narrowed by the process's file-creation mask

// Asked in this order; the first form the service answers is used, even if it yields no file.
constexpr std::array<std::string_view, 3> STYLESHEET_QUERY_TAILS {
    ":ital,wght@0,400;0,700;1,400&display=swap",
    ":wght@400;700&display=swap",
    "&display=swap",
};

bool is_query_character(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Italic wins over weight, so a bold italic block maps to "400i". A semibold 600 block stands in
// for the 700 slot, and anything else is "400".
std::string_view slot_of_block(std::string_view block)
{
    bool const italic = block.find("font-style: italic") != std::string_view::npos;
    bool const bold = block.find("font-weight: 700") != std::string_view::npos;
    bool const semibold = block.find("font-weight: 600") != std::string_view::npos;
    if (italic)
        return "400i";
    if (bold || semibold)
        return "700";
    return "400";
}

std::optional<std::string> file_path_of_block(std::string_view block, std::string_view file_host)
{
    std::string const prefix = "url(https://" + std::string(file_host) + "/";
    auto const start = block.find(prefix);
    if (start == std::string_view::npos)
        return std::nullopt;
    auto const url_start = start + 4; // just after "url("
    auto const end = block.find(')', url_start);
    if (end == std::string_view::npos)
        return std::nullopt;
    // The prefix adds "url(" before the host and "/" after it, five characters in all, so
    // url_start plus the prefix size less five is the position of that "/". With host "h.com"
    // found at 0, the prefix is 18 long, url_start is 4 and path_start is 17.
    auto const path_start = url_start + prefix.size() - 5; // at the "/" after the host
    return std::string(block.substr(path_start, end - path_start));
}

} // namespace

std::string font_query_value(std::string_view family)
{
    std::string query;
    for (char32_t c : utf8_code_points(trim_white_space(family))) {
        if (c == U' ')
            query += '+';
        else if (is_query_character(c))
            query += static_cast<char>(c);
    }
    return query;
}

std::vector<FontFileChoice> parse_font_stylesheet(std::string_view stylesheet, std::string_view file_host)
{
    std::vector<FontFileChoice> choices;
    auto mark = stylesheet.find(FONT_FACE_MARK);
    while (mark != std::string_view::npos) {
        auto const start = mark + FONT_FACE_MARK.size();
        auto const next = stylesheet.find(FONT_FACE_MARK, start);
        // The last block runs to the end of the stylesheet. The text before the first mark is
        // never looked at.
        auto const block = stylesheet.substr(start, next == std::string_view::npos ? next : next - start);
        mark = next;
        auto const slot = slot_of_block(block);
        bool const claimed = std::any_of(choices.begin(), choices.end(), [&](auto const& c) { return c.slot == slot; });
        if (!claimed)
            choices.push_back({ slot, file_path_of_block(block, file_host) });
    }
    return choices;
}

Result<unsigned> download_font_family(std::string_view family)
{
    std::string const query = font_query_value(family);
    if (query.empty())
        return Error { std::string(EMPTY_FONT_NAME) };

    std::string const stylesheet_host = core::service_host(core::WEBFONT_STYLESHEET_HOST);
    std::optional<Result<std::string>> response;
    // STYLESHEET_QUERY_TAILS is not empty, so response is always set once the loop ends. After
    // three failures it holds the last error.
    for (auto const tail : STYLESHEET_QUERY_TAILS) {
        response = core::http_get(stylesheet_host, "/css2?family=" + query + std::string(tail), ACCEPT_HEADER);
        if (*response)
            break;
    }
    if (!*response)
        return response->error();
    std::string const stylesheet = core::to_lossy_utf8(response->value());

    std::string const slug = font_slug(family);
    std::string const folder = font_cache_dir();
    std::string const file_host = core::service_host(core::WEBFONT_FILE_HOST);
    unsigned saved = 0;
    for (auto const& choice : parse_font_stylesheet(stylesheet, core::WEBFONT_FILE_HOST)) {
        if (!choice.path)
            continue;
        auto body = core::http_get(file_host, *choice.path, ACCEPT_HEADER);
        if (!body || body->size() <= FONT_FILE_SIZE_FLOOR)
            continue;
        // slot_of_block only yields names that are in FONT_FACE_SLOTS, so this search always finds
        // a slot.
        auto const slot = std::find_if(FONT_FACE_SLOTS.begin(), FONT_FACE_SLOTS.end(),
            [&](auto const& s) { return s.name == choice.slot; });
        // A file that cannot be written is only not counted: the other slots may still be saved.
        if (sys::write_file_atomic(folder + "/" + font_file_name(slug, *slot), body.value(), FONT_FILE_MODE))
            ++saved;
    }
    if (saved == 0)
        return Error { fill(FONT_NOT_FREE, family) };
    return saved;
}

} // namespace vone::docs
