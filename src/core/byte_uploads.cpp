#include "byte_uploads.h"

#include "dispatcher.h"
#include "fill.h"

#include <algorithm>
#include <sys/random.h>

namespace vone::core {

namespace {

constexpr std::uint64_t RECORDING_LIMIT = 2147483648ULL;
constexpr std::uint64_t PIXELS_LIMIT = 16384ULL * 16384ULL * 4ULL;
constexpr std::uint64_t READ_STEP = 1048576;

std::string random_suffix()
{
    std::uint64_t value = 0;
    while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return fill("{}", value);
}

Error missing(std::string_view command, std::string_view key)
{
    return argument_rejection(command, key, "the bytes sent for it are missing or incomplete");
}

} // namespace

std::optional<std::uint64_t> byte_argument_limit(std::string_view command, std::string_view key)
{
    // A saved file may be the recording itself (the video editor's WebM export).
    if ((command == "video_save_temp_blob" && key == "bytes") || (command == "fs_write_base64" && key == "base64Data"))
        return RECORDING_LIMIT;
    if (command == "photo_encode_rgba_to_file" && key == "rgbaBytes")
        return PIXELS_LIMIT;
    return std::nullopt;
}

Result<std::string> ByteUploads::open(
    std::string_view owner, std::string_view command, std::string_view key, std::uint64_t size)
{
    auto const limit = byte_argument_limit(command, key);
    if (!limit)
        return argument_rejection(command, key, "not a bytes argument of this command");
    if (size > *limit)
        return argument_rejection(command, key, fill("{} bytes, more than the {} bytes allowed", size, *limit));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 1); // announced and bounded: the buffer never grows by copying
    std::lock_guard lock(m_mutex);
    if (m_waiting.size() >= MAX_WAITING)
        m_waiting.pop_front();
    auto id = fill("{}-{}", m_next++, random_suffix());
    m_waiting.push_back(
        Upload { id, std::string(owner), std::string(command), std::string(key), size, std::move(bytes) });
    return id;
}

std::list<ByteUploads::Upload>::iterator ByteUploads::find(std::string_view id, std::string_view owner)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->id == id && it->owner == owner)
            return it;
    }
    return m_waiting.end();
}

Result<void> ByteUploads::receive(std::string_view id, std::string_view owner, Reader const& read)
{
    // The upload leaves the table while its piece is read, so the lock is not held during the read.
    Upload upload;
    {
        std::lock_guard lock(m_mutex);
        auto const it = find(id, owner);
        if (it == m_waiting.end())
            return Error { "upload unknown or dropped" };
        upload = std::move(*it);
        m_waiting.erase(it);
    }
    for (;;) {
        auto const filled = upload.bytes.size();
        // One byte of room beyond the announced size shows a body longer than announced. The room is
        // made a step at a time, since the buffer is cleared as it grows.
        auto const room = static_cast<std::size_t>(std::min<std::uint64_t>(upload.size - filled + 1, READ_STEP));
        upload.bytes.resize(filled + room);
        auto const got = read(upload.bytes.data() + filled, room);
        if (!got)
            return got.error();
        upload.bytes.resize(filled + *got);
        if (*got == 0)
            break;
        if (upload.bytes.size() > upload.size) {
            return argument_rejection(upload.command, upload.key,
                fill("more than the {} bytes announced", upload.size));
        }
    }
    std::lock_guard lock(m_mutex);
    if (m_waiting.size() >= MAX_WAITING)
        m_waiting.pop_front();
    m_waiting.push_back(std::move(upload));
    return {};
}

Result<std::vector<std::uint8_t>> ByteUploads::take(
    std::string_view id, std::string_view owner, std::string_view command, std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto const it = find(id, owner);
    if (it == m_waiting.end() || it->command != command || it->key != key || it->bytes.size() != it->size)
        return missing(command, key);
    auto bytes = std::move(it->bytes);
    m_waiting.erase(it);
    return bytes;
}

} // namespace vone::core
