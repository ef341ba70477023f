// One connection of the transfer server: its single request read, the PIN checked, one route run and
// one answer written.
#pragma once

#include "core/http_socket.h"
#include "core/result.h"

#include <string>
#include <string_view>

namespace vone::lan {

inline constexpr std::size_t DROP_HEAD_LIMIT = 65536;
inline constexpr std::uint64_t MAX_UPLOAD_BYTES = 1073741824;
inline constexpr std::uint64_t MAX_NOTE_BYTES = 32768;
inline constexpr std::size_t NOTE_READ = 8192;
inline constexpr std::size_t DROP_COPY_BUFFER = 65536;

// Serves the request whose head was received on socket from the client at address. A failure means
// that no complete answer was sent; its text is what went wrong. The caller closes the connection in
// every case.
Result<void> handle_quick_drop_request(int socket, core::ReceivedHead const& received,
    std::string const& client_address);

// Writes an answer's head and body whole; a peer that went away is an error, never a signal.
Result<void> write_quick_drop_response(int socket, std::string_view status, std::string_view content_type,
    std::string_view body);

} // namespace vone::lan
