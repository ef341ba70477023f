#include "byte_uploads.h"

#include "dispatcher.h"
#include "fill.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <sys/random.h>

namespace vone::core {

namespace {

constexpr std::uint64_t RECORDING_LIMIT = 2147483648ULL;
constexpr std::uint64_t PIXELS_LIMIT = 16384ULL * 16384ULL * 4ULL;

std::string random_suffix()
{
    std::uint64_t value = 0;
    while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return fill("{}", value);
}

// Asks the kernel to back a large buffer with huge pages where the system allows it on request: the
// buffer's pages are then made present 2 MiB at a time instead of 4 KiB at a time, which is most of
// what receiving a large payload costs on a machine where each page fault is slow. Only advice.
void advise_huge_pages(std::uint8_t* start, std::size_t length)
{
    constexpr std::uintptr_t HUGE_PAGE = 2 << 20;
    auto const first = (reinterpret_cast<std::uintptr_t>(start) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    auto const end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(HUGE_PAGE - 1);
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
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
    Upload upload { {}, std::string(owner), std::string(command), std::string(key), size, {}, {}, 0 };
    // Announced and bounded: the buffer never grows by copying. Its pages are only touched as the
    // pieces arrive.
    try {
        upload.bytes.reserve(size);
    } catch (std::bad_alloc const&) {
        return argument_rejection(command, key, fill("not enough memory for {} bytes", size));
    }
    advise_huge_pages(upload.bytes.data(), upload.bytes.capacity());
    upload.received.assign((size + m_piece_size - 1) / m_piece_size, false);
    std::lock_guard lock(m_mutex);
    if (m_waiting.size() >= MAX_WAITING)
        m_waiting.pop_front();
    upload.id = fill("{}-{}", m_next++, random_suffix());
    auto id = upload.id;
    m_waiting.push_back(std::move(upload));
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

Result<void> ByteUploads::read_piece(Upload& upload, std::uint64_t at, Reader const& read) const
{
    auto const index = at / m_piece_size;
    if (at % m_piece_size != 0 || at >= upload.size || upload.received[index])
        return argument_rejection(upload.command, upload.key, fill("no piece expected at byte {}", at));
    auto const length = static_cast<std::size_t>(std::min<std::uint64_t>(m_piece_size, upload.size - at));
    // Pieces mostly come in order; one that comes early leaves a gap, filled when its own piece comes.
    if (upload.bytes.size() < at + length)
        upload.bytes.resize(at + length);
    std::size_t filled = 0;
    while (filled < length) {
        auto const got = VONE_TRY(read(upload.bytes.data() + at + filled, length - filled));
        if (got == 0)
            return missing(upload.command, upload.key);
        filled += got;
    }
    std::uint8_t beyond = 0;
    if (VONE_TRY(read(&beyond, 1)) != 0) {
        return argument_rejection(upload.command, upload.key,
            at + length == upload.size ? fill("more than the {} bytes announced", upload.size)
                                       : fill("a piece of more than {} bytes", m_piece_size));
    }
    upload.received[index] = true;
    ++upload.pieces_received;
    return {};
}

Result<void> ByteUploads::receive(std::string_view id, std::string_view owner, std::uint64_t at, Reader const& read)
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
    VONE_TRY_VOID(read_piece(upload, at, read));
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
    if (it == m_waiting.end() || it->command != command || it->key != key
        || it->pieces_received != it->received.size())
        return missing(command, key);
    auto bytes = std::move(it->bytes);
    m_waiting.erase(it);
    return bytes;
}

} // namespace vone::core
