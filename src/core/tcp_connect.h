// Opening one TCP connection to a named host: every resolved address tried in the resolver's order,
// each within a time limit of its own.
#pragma once

#include "core/result.h"
#include "core/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vone::core {

// "failed to lookup address information: {resolver's text}"
std::string resolution_error_text(int gai_error);

// Resolves host and tries its addresses in order until one accepts, each attempt bounded by
// per_address (a non-blocking connect and a wait), and all of them by deadline. The socket comes
// back blocking and close-on-exec. On failure the error text is the reason alone: the resolver's
// text, or the system's text of the last attempt ("Connection timed out (os error 110)" when an
// attempt or the deadline ran out), with os_error set for system errors.
Result<UniqueFd> tcp_connect(std::string const& host, std::uint16_t port, std::chrono::milliseconds per_address,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

} // namespace vone::core
