// The updater's only way onto the network: an HTTPS GET restricted to the maker's host and its
// subdomains, following a bounded number of redirects that are held to the same rules.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vone::updater {

struct FetchSettings {
    // Used in place of 443 for an address without a port. Only tests set it (see default_fetch_settings).
    std::optional<std::uint16_t> default_port;
    std::chrono::milliseconds connect_timeout { 30'000 };
    std::chrono::milliseconds receive_timeout { 60'000 };
    std::chrono::milliseconds send_timeout { 30'000 };
    // The whole fetch, redirects included: a server that trickles bytes must not hold the
    // download open for ever.
    std::chrono::milliseconds deadline { 30 * 60'000 };
    // Everything one response may hold, head included. The manifest is further held to
    // MAX_MANIFEST_BYTES; an installer goes to disk as it arrives.
    std::size_t max_response_bytes = 1024 * 1024 * 1024;
};

// The most a response carrying the update manifest may hold, head included.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 1024 * 1024;

// The defaults above. The shipped updater always reaches the address's own host on its own port:
// no setting of the running program can send it elsewhere. Only the test build of this library
// (vone_updater_testing) connects to its compiled-in loopback host, with the port named by the
// environment variable VONE_TEST_HTTPS_PORT.
FetchSettings default_fetch_settings();

// GET of address, which must begin with "https://" and name the maker's host or one of its
// subdomains; redirects (301, 302, 307, 308) to such addresses are followed up to redirect_limit
// times. Returns the body of the final response, whose status must be exactly 200, decoded when sent
// in chunks, or the error text.
Result<std::string> https_get_following(std::string_view address, std::uint8_t redirect_limit,
    FetchSettings const& settings = default_fetch_settings());

// The same GET with the body handed to receive piece by piece as it arrives, never held whole.
using BodyFn = std::function<Result<void>(std::string_view piece)>;
Result<void> https_get_streamed(std::string_view address, std::uint8_t redirect_limit, FetchSettings const& settings,
    BodyFn const& receive);

// The pure steps of a fetch, open to tests.
struct FetchTarget {
    std::string host;
    std::optional<std::uint16_t> port; // nothing: the default port
    std::string path;
};
// Splits an "https://" address; fails with the HTTPS-only or host-not-allowed text. A host holding
// anything but ASCII letters, digits, "." and "-" is not allowed: it is refused before any lookup.
Result<FetchTarget> parse_fetch_address(std::string_view address);

// What one complete response asks for: a body, a redirect to a further address, or an error text.
struct FetchStep {
    std::optional<std::string> redirect;
    std::string body;
};
Result<FetchStep> read_fetch_response(std::string_view response, std::string_view current_host);

} // namespace vone::updater
