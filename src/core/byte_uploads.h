// Byte arguments that a page sends as request bodies, ahead of the call that names them: the bytes
// reach the command without a JSON or Base64 form in between. Display-free; the desktop layer feeds
// it from its scheme handler and takes from it when the call arrives.
#pragma once

#include "result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::core {

// The largest payload a bytes argument may carry, or nothing when the key is not a bytes argument of
// the command: 2 GiB for a recording (given to video_save_temp_blob, or saved whole by fs_write_base64), 1 GiB (16384 × 16384 RGBA pixels, the encoder's largest picture)
// for pixels to encode.
std::optional<std::uint64_t> byte_argument_limit(std::string_view command, std::string_view key);

class ByteUploads {
public:
    // Fills up to `room` bytes at `into`; 0 at the end of the body.
    using Reader = std::function<Result<std::size_t>(std::uint8_t* into, std::size_t room)>;

    // How many uploads may wait for their call; opening one more drops the oldest.
    static constexpr std::size_t MAX_WAITING = 4;
    // The bytes travel in pieces of this size (the last one shorter), each the body of its own request,
    // so that a page can have several on the way at once.
    static constexpr std::size_t PIECE_SIZE = 2 << 20;

    explicit ByteUploads(std::size_t piece_size = PIECE_SIZE)
        : m_piece_size(piece_size)
    {
    }

    // Starts an upload of exactly `size` bytes for an argument of a command, on behalf of `owner` (the
    // calling window). Refused, before anything is read, for a key that is not a bytes argument of
    // that command and for a size beyond its limit. Returns the upload's id.
    Result<std::string> open(
        std::string_view owner, std::string_view command, std::string_view key, std::uint64_t size);

    // Reads the piece of the upload's bytes that starts at `at`, in any order. An offset where no piece
    // starts, a piece already received, a body shorter or longer than its piece or a failed read drops
    // the upload: its bytes are freed and the call that names it is refused.
    Result<void> receive(std::string_view id, std::string_view owner, std::uint64_t at, Reader const& read);

    // Hands the complete upload over to the call that names it, once.
    Result<std::vector<std::uint8_t>> take(
        std::string_view id, std::string_view owner, std::string_view command, std::string_view key);

private:
    struct Upload {
        std::string id;
        std::string owner;
        std::string command;
        std::string key;
        std::uint64_t size = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<bool> received; // one flag per piece
        std::uint64_t pieces_received = 0;
    };

    std::list<Upload>::iterator find(std::string_view id, std::string_view owner);
    Result<void> read_piece(Upload& upload, std::uint64_t at, Reader const& read) const;

    std::size_t const m_piece_size;
    std::mutex m_mutex;
    std::list<Upload> m_waiting;
    std::uint64_t m_next = 1;
};

} // namespace vone::core
