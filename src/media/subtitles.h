// Subtitle search on the subtitle service and the download of one subtitle file beside the video.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::media {

// The size of each of the two blocks the movie hash reads, and the smallest file it hashes.
inline constexpr std::size_t MOVIE_HASH_BLOCK = 65536;
inline constexpr std::uint64_t MOVIE_HASH_MIN_SIZE = 2 * MOVIE_HASH_BLOCK;

struct SubtitleSearchResult {
    std::string title;
    std::string language;
    std::string file_name;
    std::string rating;
    std::string download_url;
    bool operator==(SubtitleSearchResult const&) const = default;
};

struct SubtitleDownloadResult {
    std::string saved_path;
    std::string content;
};

// The service's movie hash: the file size plus every little-endian 64-bit word of the first and of
// the last block, added modulo 2^64, as 16 lower-case hexadecimal digits. Both blocks must be
// MOVIE_HASH_BLOCK bytes long.
std::string movie_hash(std::uint64_t file_size, std::string_view head, std::string_view tail);

// The title as it goes into a request path: letters, digits, "-", "." and "_" kept, a blank as
// "%20", every other byte as "%" and two upper-case hexadecimal digits.
std::string encode_subtitle_query(std::string_view title);

// The request paths to try in order: by hash when the video can be hashed, then by title when the
// trimmed query is not empty.
std::vector<std::string> subtitle_search_paths(std::string_view query, std::string_view lang,
    std::optional<std::string> const& video_path);

// The hits of one search response, or nothing when the body is not a JSON array. Only the first 15
// elements are looked at; elements without a download link are skipped.
std::optional<std::vector<SubtitleSearchResult>> parse_subtitle_hits(std::string_view body, std::string_view query,
    std::string_view language);

// Asks the service path after path until one gives hits. Never fails: failures only give fewer hits.
std::vector<SubtitleSearchResult> search_subtitles(std::string_view query, std::string_view lang,
    std::optional<std::string> const& video_path);

// Inflates a gzip stream, refusing to produce more than max_size bytes. The error is the decoder's text.
Result<std::string> inflate_gzip(std::string_view compressed, std::size_t max_size);

// Where a downloaded subtitle is written: "{stem}.{lang}.srt" beside the video, or
// "sous-titres-{lang}.srt" in the documents folder of the data folder.
std::string subtitle_file_path(std::optional<std::string> const& video_path, std::string_view lang,
    std::string const& data_dir);

// Fetches a subtitle link of the service, inflates and decodes it and writes it as a ".srt" file.
Result<SubtitleDownloadResult> download_subtitle(std::string_view download_url,
    std::optional<std::string> const& video_path, std::string_view lang);

} // namespace vone::media
