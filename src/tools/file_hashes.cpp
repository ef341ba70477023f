#include "file_hashes.h"

#include "core/c_handle.h"
#include "core/file_read.h"
#include "core/sys.h"

#include <array>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <openssl/evp.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

using DigestCtxPtr = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

// Large blocks keep the number of hand-overs between the reader and the digests small.
constexpr std::size_t BLOCK_SIZE = 4 * 1024 * 1024;
constexpr std::size_t DIGEST_COUNT = 4;

std::string to_hex(unsigned char const* bytes, unsigned int length)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 0xF];
    }
    return hex;
}

// Digest states that fail to start or to take input are a broken crypto library, not a file error.
Error digest_failure() { return sys::os_error(EIO); }

// Fills the buffer unless the end of the file comes first; returns the bytes read. An interrupted
// read is not retried: like any failed read it ends the command with its text.
Result<std::size_t> read_block(int fd, std::vector<unsigned char>& buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t const n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0)
            return sys::os_error(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Reads the file once and feeds each block to the four digests, each on a thread of its own, while
// the next block is read: the whole takes about as long as the slowest digest alone.
class ParallelDigests {
public:
    explicit ParallelDigests(std::array<EVP_MD_CTX*, DIGEST_COUNT> contexts)
        : m_contexts(contexts)
    {
    }

    Result<void> run(int fd)
    {
        auto first = read_block(fd, m_blocks[0]);
        if (!first)
            return first.error();
        m_sizes[0] = *first;
        std::array<std::jthread, DIGEST_COUNT> workers;
        for (std::size_t i = 0; i < DIGEST_COUNT; ++i)
            workers[i] = std::jthread([this, i] { digest_loop(i); });

        Result<void> outcome;
        for (std::size_t current = 0;; current ^= 1) {
            bool const last = m_sizes[current] == 0 || !outcome;
            m_finished = last;
            m_sync.arrive_and_wait(); // the workers take the current block, or stop
            if (last)
                break;
            if (auto next = read_block(fd, m_blocks[current ^ 1]))
                m_sizes[current ^ 1] = *next;
            else
                outcome = next.error();
            m_sync.arrive_and_wait(); // every digest is done with the current block
        }
        if (m_digest_failed)
            return digest_failure();
        return outcome;
    }

private:
    void digest_loop(std::size_t index)
    {
        for (std::size_t current = 0;; current ^= 1) {
            m_sync.arrive_and_wait();
            if (m_finished)
                return;
            if (EVP_DigestUpdate(m_contexts[index], m_blocks[current].data(), m_sizes[current]) != 1)
                m_digest_failed = true;
            m_sync.arrive_and_wait();
        }
    }

    std::array<EVP_MD_CTX*, DIGEST_COUNT> m_contexts;
    std::array<std::vector<unsigned char>, 2> m_blocks { std::vector<unsigned char>(BLOCK_SIZE),
        std::vector<unsigned char>(BLOCK_SIZE) };
    std::array<std::size_t, 2> m_sizes {};
    // Written by the reader before the first wait of a round, read by the workers after it.
    bool m_finished = false;
    std::atomic<bool> m_digest_failed = false;
    std::barrier<> m_sync { DIGEST_COUNT + 1 };
};

} // namespace

void to_json(core::OrderedJson& j, FileHashes const& hashes)
{
    j = core::OrderedJson {
        { "path", hashes.path },
        { "name", hashes.name },
        { "size", hashes.size },
        { "hashes",
            core::OrderedJson {
                { "md5", hashes.md5 },
                { "sha1", hashes.sha1 },
                { "sha256", hashes.sha256 },
                { "sha512", hashes.sha512 },
            } },
    };
}

Result<FileHashes> hash_file(std::string const& path)
{
    auto const fd = VONE_TRY(sys::open_regular_file(path));
    struct stat metadata { };
    if (::fstat(fd.get(), &metadata) != 0)
        return sys::os_error(errno);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::array<EVP_MD const*, DIGEST_COUNT> const algorithms { EVP_md5(), EVP_sha1(), EVP_sha256(), EVP_sha512() };
    std::array<DigestCtxPtr, DIGEST_COUNT> contexts;
    for (std::size_t i = 0; i < algorithms.size(); ++i) {
        contexts[i].reset(EVP_MD_CTX_new());
        if (!contexts[i] || EVP_DigestInit_ex(contexts[i].get(), algorithms[i], nullptr) != 1)
            return digest_failure();
    }

    auto digests = std::make_unique<ParallelDigests>(std::array<EVP_MD_CTX*, DIGEST_COUNT> {
        contexts[0].get(), contexts[1].get(), contexts[2].get(), contexts[3].get() });
    VONE_TRY_VOID(digests->run(fd.get()));

    std::array<std::string, DIGEST_COUNT> hex;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(contexts[i].get(), digest, &length) != 1)
            return digest_failure();
        hex[i] = to_hex(digest, length);
    }
    return FileHashes {
        path,
        core::path_file_name(path),
        static_cast<std::uint64_t>(metadata.st_size),
        std::move(hex[0]),
        std::move(hex[1]),
        std::move(hex[2]),
        std::move(hex[3]),
    };
}

} // namespace vone::tools
