// The chunked body of a stream whose length nobody knows yet (ffmpeg writing while the client reads).
#pragma once

#include "result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vone::core {

inline constexpr std::size_t CHUNK_LIMIT = 32 * 1024;
inline constexpr std::string_view LAST_CHUNK = "0\r\n\r\n";

// The size line of a chunk of n bytes: n in upper-case hexadecimal without leading zeros, then CR LF.
std::string chunk_size_line(std::size_t n);

// Sends one chunk: its size line, the bytes and CR LF. Empty data sends nothing, since a chunk of size
// 0 would end the body.
Result<void> send_chunk(int socket, std::string_view data);

enum class RelayEnd {
    SourceEnded, // the source reached its end
    SourceFailed, // reading the source failed
    ClientGone,  // a send failed, or the client closed or reset the connection
};

// Relays everything source (a pipe) gives to client as chunks of at most CHUNK_LIMIT bytes, until the
// source ends or fails or the client goes away. While the source is silent the client is watched too,
// so a client that leaves ends the relay at once rather than at the next chunk; bytes the client sends
// meanwhile are read and dropped. The last chunk is not sent here: the caller sends LAST_CHUNK whatever
// the ending.
RelayEnd relay_chunked(int source, int client);

} // namespace vone::core
