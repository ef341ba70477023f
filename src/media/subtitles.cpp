/*
 * Finds and fetches subtitles from the subtitle service. A search builds up to two request paths,
 * one by the video's size and movie hash and one by the trimmed, percent-encoded title. It tries
 * them in order until a response yields at least one hit. A download accepts only http or https
 * links on the service's domain, inflates a gzip body, decodes the text and writes it beside the
 * video or in the data folder. Trimming relies on a small UTF-8 decoder that stops at the first
 * invalid sequence instead of skipping it.
 */
#include "subtitles.h"

#include "core/c_handle.h"
#include "core/endpoints.h"
#include "core/fill.h"
#include "core/http_get.h"
#include "core/json_decode.h"
#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "texts.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::media {

namespace {

// The search header every request to the service carries; the download sends none.
constexpr std::string_view SEARCH_HEADER = "X-User-Agent: TemporaryUserAgent\r\n";
constexpr std::string_view DEFAULT_LANGUAGE = "fre";
// Every array element looked at counts, object or not, so a response whose first elements are not
// objects can give fewer than 15 hits.
constexpr std::size_t MAX_EXAMINED_HITS = 15;
// A subtitle file is a few hundred kilobytes at most; a larger inflated size means a damaged or
// hostile stream, and stopping there keeps a small download from filling the memory.
constexpr std::size_t MAX_SUBTITLE_SIZE = 32 * 1024 * 1024;

// Code points of the Unicode White_Space property, which trimming removes at both ends.
bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// Decodes the UTF-8 sequence starting at bytes[i]; returns its length, or 0 when it is not valid.
std::size_t decode_at(std::string_view bytes, std::size_t i, char32_t& out)
{
    auto const lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4; a continuation byte, or 0xF8 and above, gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size() || !core::is_valid_utf8(bytes.substr(i, length)))
        return 0;
    // The lead keeps only its payload bits, because 0x7F >> 2 is 0x1F, 0x7F >> 3 is 0x0F and 0x7F
    // >> 4 is 0x07. Each continuation byte then adds 6 bits, so C2 A0 gives (0x02 << 6) | 0x20 =
    // 0xA0.
    out = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        out = (out << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    return length;
}

std::string_view trim_unicode(std::string_view text)
{
    // Leading white space: step forward one character at a time.
    while (!text.empty()) {
        char32_t c = 0;
        auto const length = decode_at(text, 0, c);
        // An invalid sequence ends the trimming as a non-space would, so the bytes from it on
        // stay.
        if (length == 0 || !is_unicode_space(c))
            break;
        text.remove_prefix(length);
    }
    // Trailing white space: find the start of the last character (at most 4 bytes back).
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        // Steps back over at most three continuation bytes: for "ab" followed by C2 A0, start
        // moves from 3 to 2 and the two bytes decode to U+00A0. The decoded length must then reach
        // exactly the end, so a stray or truncated sequence stops the trimming.
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        char32_t c = 0;
        auto const length = decode_at(text, start, c);
        if (length != text.size() - start || !is_unicode_space(c))
            break;
        text.remove_suffix(length);
    }
    return text;
}

// Unsigned addition wraps modulo 2^64; bytes that do not fill a last word are left out, which
// never happens for MOVIE_HASH_BLOCK bytes.
std::uint64_t sum_words(std::string_view block)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(block[i + k])) << (8 * k);
        sum += word;
    }
    return sum;
}

// Reads exactly size bytes at offset; anything short is a failure.
std::optional<std::string> read_block(int fd, off_t offset, std::size_t size)
{
    // A pread of 0 bytes means end of file, so a file that got shorter gives nothing rather than a
    // block padded with zeros.
    std::string block(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        auto const n = ::pread(fd, block.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return block;
}

// The hash of the video, or nothing when it cannot be read or is too small to be hashed.
std::optional<std::pair<std::uint64_t, std::string>> hash_video(std::string const& path)
{
    auto fd = sys::open_regular_file(path);
    if (!fd)
        return std::nullopt;
    struct stat info {};
    // Files under two blocks are refused, so the head and tail blocks never overlap.
    if (::fstat(fd.value().get(), &info) != 0 || info.st_size < 0
        || static_cast<std::uint64_t>(info.st_size) < MOVIE_HASH_MIN_SIZE)
        return std::nullopt;
    auto const head = read_block(fd.value().get(), 0, MOVIE_HASH_BLOCK);
    auto const tail
        = read_block(fd.value().get(), info.st_size - static_cast<off_t>(MOVIE_HASH_BLOCK), MOVIE_HASH_BLOCK);
    if (!head || !tail)
        return std::nullopt;
    auto const size = static_cast<std::uint64_t>(info.st_size);
    return std::pair { size, movie_hash(size, *head, *tail) };
}

std::string language_code(std::string_view lang)
{
    auto const trimmed = trim_unicode(lang);
    return std::string(trimmed.empty() ? DEFAULT_LANGUAGE : trimmed);
}

std::string string_member(core::Json const& object, char const* key, std::string_view fallback)
{
    auto const it = object.find(key);
    if (it != object.end() && it->is_string())
        return it->get<std::string>();
    return std::string(fallback);
}

// Links are accepted only for the service itself: the host that answers searches or another host
// of the same domain (the files are served from a download host beside the search host).
bool is_service_host(std::string_view host)
{
    // The service host loses its first label only when it has at least two dots, so "a.b.c" gives
    // "b.c" while "b.c" stays whole.
    std::string_view domain = core::SUBTITLE_SERVICE_HOST;
    if (auto const dot = domain.find('.'); dot != std::string_view::npos && domain.find('.', dot + 1) != std::string_view::npos)
        domain.remove_prefix(dot + 1);
    if (host == domain)
        return true;
    // A subdomain must end in "." plus the domain and use only lower-case letters, digits, "-" and
    // ".". So "dl.b.c" passes, while "xb.c", "DL.b.c" or a host with a port does not.
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.'
        && host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") == std::string_view::npos;
}

} // namespace

std::string movie_hash(std::uint64_t file_size, std::string_view head, std::string_view tail)
{
    std::uint64_t const hash = file_size + sum_words(head) + sum_words(tail);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(16, '0');
    // Nibble i, counted from the lowest, goes to position 15 - i, so the most significant digit
    // comes first: a hash of 0x1F gives "000000000000001f".
    for (int i = 0; i < 16; ++i)
        text[static_cast<std::size_t>(15 - i)] = DIGITS[(hash >> (4 * i)) & 0xF];
    return text;
}

std::string encode_subtitle_query(std::string_view title)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (char const ch : title) {
        auto const byte = static_cast<unsigned char>(ch);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_') {
            encoded += ch;
        } else if (byte == ' ') {
            encoded += "%20";
        } else {
            encoded += '%';
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 0xF];
        }
    }
    return encoded;
}

std::vector<std::string> subtitle_search_paths(std::string_view query, std::string_view lang,
    std::optional<std::string> const& video_path)
{
    auto const language = language_code(lang);
    std::vector<std::string> paths;
    // A video that cannot be opened or read, or that is under two blocks, only drops the hash
    // path; the title path still follows.
    if (video_path) {
        if (auto const hashed = hash_video(*video_path))
            paths.push_back(fill("/search/moviebytesize-{}/moviehash-{}/sublanguageid-{}", std::to_string(hashed->first),
                hashed->second, language));
    }
    if (auto const title = trim_unicode(query); !title.empty())
        paths.push_back(fill("/search/query-{}/sublanguageid-{}", encode_subtitle_query(title), language));
    return paths;
}

std::optional<std::vector<SubtitleSearchResult>> parse_subtitle_hits(std::string_view body, std::string_view query,
    std::string_view language)
{
    auto const array = core::Json::parse(body, nullptr, false);
    if (!array.is_array())
        return std::nullopt;
    auto const title = trim_unicode(query);
    std::vector<SubtitleSearchResult> hits;
    std::size_t examined = 0;
    for (auto const& element : array) {
        // The post-increment compares the count before this element, so elements 0 to 14 are
        // looked at and the 16th ends the loop.
        if (examined++ == MAX_EXAMINED_HITS)
            break;
        if (!element.is_object())
            continue;
        auto link = string_member(element, "SubDownloadLink", "");
        if (link.empty())
            continue;
        // Missing or non-text members fall back: the title to the trimmed query, the language to
        // the requested code, and the file name and rating to fixed texts.
        hits.push_back({ string_member(element, "MovieName", title), string_member(element, "LanguageName", language),
            string_member(element, "SubFileName", "sous-titres.srt"), string_member(element, "SubRating", "\u2014"),
            std::move(link) });
    }
    return hits;
}

std::vector<SubtitleSearchResult> search_subtitles(std::string_view query, std::string_view lang,
    std::optional<std::string> const& video_path)
{
    auto const language = language_code(lang);
    auto const host = core::service_host(core::SUBTITLE_SERVICE_HOST);
    for (auto const& path : subtitle_search_paths(query, lang, video_path)) {
        auto const body = core::http_get(host, path, SEARCH_HEADER);
        // A failed request, a body that is not an array and an empty hit list all move on to the
        // next path; if no path gives hits, the result is empty.
        if (!body)
            continue;
        auto hits = parse_subtitle_hits(body.value(), query, language);
        if (hits && !hits->empty())
            return std::move(*hits);
    }
    return {};
}

Result<std::string> inflate_gzip(std::string_view compressed, std::size_t max_size)
{
    z_stream stream {};
    // 16 added to the window bits asks zlib for the gzip wrapper rather than the zlib one.
    if (int const rc = inflateInit2(&stream, 16 + MAX_WBITS); rc != Z_OK)
        return Error { stream.msg ? stream.msg : zError(rc) };
    auto const guard = ScopeExit([&] { inflateEnd(&stream); });
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    std::array<char, 64 * 1024> chunk {};
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        int const rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            return Error { stream.msg ? stream.msg : rc == Z_BUF_ERROR ? "flux gzip incomplet" : zError(rc) };
        // The filled part of the chunk is appended before the size check, so at most max_size plus
        // one chunk is held before the refusal.
        out.append(chunk.data(), chunk.size() - stream.avail_out);
        if (out.size() > max_size)
            return Error { "taille décompressée trop grande" };
        if (rc == Z_STREAM_END)
            return out;
        // If all input is used while the output chunk still has room, the decoder is waiting for
        // bytes that will never come. A full chunk instead loops round to take the pending output.
        if (stream.avail_in == 0 && stream.avail_out != 0)
            return Error { "flux gzip incomplet" };
    }
}

std::string subtitle_file_path(std::optional<std::string> const& video_path, std::string_view lang,
    std::string const& data_dir)
{
    namespace fs = std::filesystem;
    if (!video_path)
        return (fs::path(data_dir) / "documents" / fill("sous-titres-{}.srt", lang)).string();
    fs::path const video(*video_path);
    fs::path folder = video.parent_path();
    // A bare file name such as "film.mkv" has no parent, so "." is used; with lang "fre" the
    // result is "./film.fre.srt".
    if (folder.empty())
        folder = ".";
    std::string stem = video.has_filename() ? video.stem().string() : std::string();
    // An empty stem, or one that is not valid UTF-8, is written as "video", giving
    // "video.{lang}.srt" in the same folder.
    if (stem.empty() || !core::is_valid_utf8(stem))
        stem = "video";
    return (folder / fill("{}.{}.srt", stem, lang)).string();
}

Result<SubtitleDownloadResult> download_subtitle(std::string_view download_url,
    std::optional<std::string> const& video_path, std::string_view lang)
{
    std::string_view rest;
    if (download_url.starts_with("https://"))
        rest = download_url.substr(8);
    else if (download_url.starts_with("http://"))
        rest = download_url.substr(7);
    else
        return Error { std::string(texts::INVALID_SUBTITLE_LINK) };
    // The host is everything up to the first slash after the scheme; a link with no path at all is
    // refused with its own message.
    auto const slash = rest.find('/');
    if (slash == std::string_view::npos)
        return Error { std::string(texts::INVALID_LINK) };
    auto const host = rest.substr(0, slash);
    if (!is_service_host(host))
        return Error { std::string(texts::INVALID_SUBTITLE_LINK) };
    // The language becomes part of the file name: a separator or a NUL would put the file elsewhere.
    if (lang.find('/') != std::string_view::npos || lang.find('\0') != std::string_view::npos)
        return Error { std::string(texts::INVALID_SUBTITLE_LANGUAGE) };

    // Only the host checked above is contacted, with the rest of the link as the path and no extra
    // header.
    auto body = VONE_TRY(core::http_get(core::service_host(host), "/" + std::string(rest.substr(slash + 1)), ""));
    // The first two bytes 1F 8B are the gzip magic number; any other body is taken as it came.
    if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1F && static_cast<unsigned char>(body[1]) == 0x8B) {
        auto inflated = inflate_gzip(body, MAX_SUBTITLE_SIZE);
        if (!inflated)
            return Error { fill(texts::SUBTITLE_INFLATE_FAILED, inflated.error().text) };
        body = std::move(inflated).value();
    }
    auto content = core::decode_text_file(body);

    std::string const data_dir = video_path ? std::string() : core::app_data_dir();
    auto const path = subtitle_file_path(video_path, lang, data_dir);
    // The documents folder is made before the write; its failure is ignored like the write's.
    if (!video_path)
        (void)sys::make_dirs((std::filesystem::path(data_dir) / "documents").string(), 0700);
    // The player shows the text whether or not it could be kept, so a failed write is not reported.
    (void)sys::write_file_atomic(path, content, 0644);
    return SubtitleDownloadResult { core::to_lossy_utf8(path), std::move(content) };
}

} // namespace vone::media
