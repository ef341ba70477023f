// Reading a request body from a client that must keep sending: a body that falls below a minimum
// rate is cut, so that a trickling client cannot hold a serving thread for as long as it likes.
#pragma once

#include "result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vone::core {

// At least `bytes` must arrive in every `window` (or the rest of the body, when less is left).
struct MinimumRate {
    std::size_t bytes = 0;
    std::chrono::milliseconds window { 0 };
};

// About 800 bytes a second: far below what any working phone or television link sends, far above a
// client that sends a byte now and then to keep its connection. A window no longer than the head
// deadline frees a trickling client's serving thread before a request waiting for it gives up.
inline constexpr MinimumRate BODY_MINIMUM_RATE { 8192, std::chrono::milliseconds(10'000) };

class BodyReader {
public:
    // Reads at most `length` more bytes from socket (a blocking socket, read only through this reader).
    BodyReader(int socket, std::uint64_t length, MinimumRate rate = BODY_MINIMUM_RATE);

    // Receives at most size bytes (never beyond the body's length): the count, 0 once the body is
    // complete or the peer ended its side, or an error with the system's text: "Connection timed
    // out (os error 110)" when a window passed with less than the minimum rate, or a receive error.
    Result<std::size_t> read_some(char* buffer, std::size_t size);

    // The bytes received so far.
    std::uint64_t received() const { return m_received; }

private:
    int const m_socket;
    std::uint64_t const m_length;
    MinimumRate const m_rate;
    std::uint64_t m_received = 0;
    std::chrono::steady_clock::time_point m_window_end;
    std::uint64_t m_window_wanted = 0; // bytes still due before m_window_end
};

} // namespace vone::core
