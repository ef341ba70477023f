/*
 * Holds the stream server's access rules: a per-run random token, the choice of CORS origin, and
 * lookups by file extension. The token is made on the first call to media_stream_token and kept
 * for the rest of the run; token_matches checks a request's token against it.
 */
#include "stream_access.h"

#include "core/ascii_text.h"
#include "core/path_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <sys/random.h>

namespace vone::media {

namespace {

using core::trim_ascii;

std::string make_token()
{
    std::array<std::uint8_t, 16> bytes {};
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all 16 bytes are filled, retrying on EINTR.
    while (filled < bytes.size()) {
        auto const got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Without the system's randomness there is no token worth the name.
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string token;
    for (auto const byte : bytes) {
        // Each byte gives two digits, high nibble first, so 0x3A gives "3a".
        token.push_back(DIGITS[byte >> 4]);
        token.push_back(DIGITS[byte & 0x0F]);
    }
    return token;
}

} // namespace

std::string_view choose_origin(std::string_view origin)
{
    auto const wanted = core::ascii_lower(trim_ascii(origin));
    for (std::size_t i = 1; i < FRONT_END_ORIGINS.size(); ++i) {
        if (wanted == FRONT_END_ORIGINS[i])
            return FRONT_END_ORIGINS[i];
    }
    return FRONT_END_ORIGINS[0];
}

bool has_stream_extension(std::string_view path)
{
    // Both lookups compare the text returned by path_extension exactly against their tables.
    auto const extension = core::path_extension(path);
    return extension
        && std::find(STREAM_EXTENSIONS.begin(), STREAM_EXTENSIONS.end(), *extension) != STREAM_EXTENSIONS.end();
}

std::string_view media_mime_for_ext(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> TYPES { {
        { "mp4", "video/mp4" }, { "m4v", "video/mp4" }, { "mkv", "video/x-matroska" },
        { "mov", "video/quicktime" }, { "avi", "video/x-msvideo" }, { "wmv", "video/x-ms-wmv" },
        { "ogv", "video/ogg" }, { "webm", "video/webm" }, { "mp3", "audio/mpeg" }, { "wav", "audio/wav" },
        { "ogg", "audio/ogg" }, { "opus", "audio/ogg" }, { "m4a", "audio/mp4" }, { "aac", "audio/mp4" },
        { "flac", "audio/flac" },
    } };
    if (auto const extension = core::path_extension(path)) {
        for (auto const& [name, type] : TYPES) {
            if (*extension == name)
                return type;
        }
    }
    return "application/octet-stream";
}

std::string const& media_stream_token()
{
    // A function-local static is initialised once, even with several threads calling. If getrandom
    // fails, the exception leaves that call and the next call tries again.
    static std::string const token = make_token();
    return token;
}

bool token_matches(std::string_view candidate, std::string_view token)
{
    // Unequal lengths return at once. Otherwise the XOR of every byte pair is ORed together, and
    // the result is zero only when all bytes match.
    if (candidate.size() != token.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ token[i]);
    return difference == 0;
}

} // namespace vone::media
