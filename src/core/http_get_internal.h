// The limits of http_get, open to its tests so that time-outs and the size cap are tried in
// fractions of a second instead of minutes.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vone::core {

struct HttpGetSettings {
    std::uint16_t port = 443;
    // Waiting for one TCP connection to be accepted.
    std::chrono::milliseconds connect_timeout { 10'000 };
    // Waiting for any single read or write, the TLS handshake's included.
    std::chrono::milliseconds io_timeout { 12'000 };
    // The whole call, from the first connection attempt to the last byte.
    std::chrono::milliseconds deadline { 60'000 };
    // Everything the server sends, head included.
    std::size_t max_response_bytes = 64 * 1024 * 1024;
};

// http_get with explicit settings; http_get itself uses the defaults above (and the test port).
Result<std::string> http_get_with(std::string_view host, std::string_view path, std::string_view extra_headers,
    HttpGetSettings const& settings);

} // namespace vone::core
