/*
 * Turns an uploaded file name into a name in the inbox folder and creates the file there without
 * replacing any existing name. sanitize_upload_name decodes the raw name, replaces reserved bytes
 * and "..", drops control characters, trims white space and cuts the length. inbox_candidate
 * numbers a name. unique_inbox_path and create_inbox_file try those numbered names in turn, then
 * fall back to a name prefixed with the time in seconds.
 */
#include "upload_naming.h"

#include "core/path_parts.h"
#include "core/query_decode.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <cerrno>
#include <fcntl.h>

namespace vone::lan {

namespace {

// The code point of the UTF-8 character at text[i] and its length in bytes (the text is valid UTF-8).
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i)
{
    auto const c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return { c, 1 };
    std::size_t const length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4: "é" (C3 A9) gives 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    char32_t value = c & (0x3F >> (length - 1));
    // The loop stops at the end of the text, so a cut-off sequence reads nothing past it.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return { value, length };
}

// C0 controls, DEL and the C1 controls 0x80 to 0x9F.
bool is_control(char32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

// The Unicode White_Space characters.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_reserved(char c)
{
    return c == '/' || c == '\\' || c == '*' || c == ':' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

std::string trim_white_space(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        auto const [c, length] = decode_at(text, start);
        if (!is_white_space(c))
            break;
        start += length;
    }
    std::size_t end = start;
    for (std::size_t i = start; i < text.size();) {
        auto const [c, length] = decode_at(text, i);
        i += length;
        // end marks the byte after the last non-white character: "  ab  " gives start 2, end 4 and
        // "ab".
        if (!is_white_space(c))
            end = i;
    }
    return std::string(text.substr(start, end - start));
}

// The longest prefix of at most max_characters characters and max_bytes bytes.
std::string cut_name(std::string_view text, std::size_t max_characters, std::size_t max_bytes)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < max_characters; ++count) {
        auto const length = decode_at(text, i).second;
        // A character that would pass the byte limit is left out whole, so no UTF-8 sequence is
        // split.
        if (i + length > max_bytes)
            break;
        i += length;
    }
    return std::string(text.substr(0, i));
}

bool exists_following_links(std::string const& path) { return static_cast<bool>(sys::stat(path)); }

std::string last_resort(std::string_view name, std::int64_t unix_seconds)
{
    return std::to_string(unix_seconds) + "_" + std::string(name);
}

} // namespace

std::string sanitize_upload_name(std::string_view raw, std::int64_t unix_seconds)
{
    auto const decoded = core::decode_query_component(raw);
    std::string separated;
    // Every reserved character is ASCII, and UTF-8 continuation bytes are at least 0x80, so
    // replacing byte by byte leaves multi-byte characters intact.
    for (char const c : decoded)
        separated.push_back(is_reserved(c) ? '_' : c);
    std::string undotted;
    for (std::size_t i = 0; i < separated.size(); ++i) {
        // Each pair of dots becomes one underscore, and both dots are consumed: "...txt" becomes
        // "_.txt".
        if (separated.compare(i, 2, "..") == 0) {
            undotted.push_back('_');
            ++i;
        } else {
            undotted.push_back(separated[i]);
        }
    }
    std::string visible;
    for (std::size_t i = 0; i < undotted.size();) {
        auto const [c, length] = decode_at(undotted, i);
        if (!is_control(c))
            visible.append(undotted, i, length);
        i += length;
    }
    auto const trimmed = trim_white_space(visible);
    // The fallback name is built from the time when trimming leaves nothing usable.
    if (trimmed.empty() || trimmed == "." || trimmed == "..")
        return "fichier_" + std::to_string(unix_seconds) + ".bin";
    return cut_name(trimmed, UPLOAD_NAME_CHARACTERS, UPLOAD_NAME_BYTES);
}

std::string inbox_candidate(std::string_view name, unsigned n)
{
    if (n == 0)
        return std::string(name);
    auto const dot = name.rfind('.');
    // With no dot, or only a leading one, the number goes at the end: ".bashrc" with 2 gives
    // ".bashrc_2", while "photo.jpg" with 2 gives "photo_2.jpg".
    if (dot == std::string_view::npos || dot == 0)
        return std::string(core::is_valid_utf8(name) ? name : "fichier") + "_" + std::to_string(n);
    auto stem = name.substr(0, dot);
    std::string const stem_text = core::is_valid_utf8(stem) ? std::string(stem) : "fichier";
    return stem_text + "_" + std::to_string(n) + "." + std::string(name.substr(dot + 1));
}

std::string unique_inbox_path(std::string const& inbox, std::string_view name, std::int64_t unix_seconds)
{
    for (unsigned n = 0; n <= MAX_NAME_NUMBER; ++n) {
        auto const path = core::join_path(inbox, inbox_candidate(name, n));
        // stat follows links, so a link to an existing file makes its name taken.
        if (!exists_following_links(path))
            return path;
    }
    return core::join_path(inbox, last_resort(name, unix_seconds));
}

Result<InboxFile> create_inbox_file(std::string const& inbox, std::string_view name, std::int64_t unix_seconds)
{
    // O_CREAT with O_EXCL fails with EEXIST when the name exists, even as a symbolic link, so an
    // existing file is never opened for writing.
    int const flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (unsigned n = 0; n <= MAX_NAME_NUMBER + 1; ++n) {
        auto const path = core::join_path(inbox,
            n <= MAX_NAME_NUMBER ? inbox_candidate(name, n) : last_resort(name, unix_seconds));
        auto file = sys::open(path, flags, 0666);
        if (file)
            return InboxFile { std::move(file).value(), path };
        // Only a name clash moves on to the next candidate; any other error, or a clash on the
        // last-resort name, is returned.
        if (file.error().os_error != EEXIST || n == MAX_NAME_NUMBER + 1)
            return std::move(file).error();
    }
    return sys::os_error(EEXIST);
}

} // namespace vone::lan
