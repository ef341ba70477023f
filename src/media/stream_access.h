// Who may use the local stream server and what it serves: the access token, the front end's origins,
// the extensions it serves and their Content-Types.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vone::media {

// The origins answered in Access-Control-Allow-Origin. The first is the one the pages are shown under
// and the answer to every other Origin.
inline constexpr std::array<std::string_view, 4> FRONT_END_ORIGINS {
    "vone://localhost",
    "http://localhost",
    "https://localhost",
    "http://localhost:1420",
};

// The member of FRONT_END_ORIGINS to answer a request's Origin value with (trimmed, compared in ASCII
// lower case); the default for none or any other value.
std::string_view choose_origin(std::string_view origin);

inline constexpr std::array<std::string_view, 28> STREAM_EXTENSIONS {
    "ts",
    "mp4", "m4v", "mkv", "mov", "avi", "wmv", "flv", "mpg", "ogv", "mp3", "wav", "ogg", "m4a", "aac", "wma",
    "srt", "vtt", "png", "jpg", "gif",
    "webm", "m2ts", "mpeg", "flac", "opus", "jpeg", "webp",
};

// True when the path's extension, in ASCII lower case, is one of STREAM_EXTENSIONS.
bool has_stream_extension(std::string_view path);

// The Content-Type of a file by its extension; "application/octet-stream" for every other one.
std::string_view media_mime_for_ext(std::string_view path);

// The token of this run of the program: made once, on first use, from 16 random bytes of the system,
// as 32 lower-case hexadecimal characters.
std::string const& media_stream_token();

// Compares a candidate with the token over every byte, so the time taken does not tell how many
// leading characters were right.
bool token_matches(std::string_view candidate, std::string_view token);

} // namespace vone::media
