#include "file_hashes.h"

#include "core/c_handle.h"
#include "core/file_read.h"
#include "core/sys.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

using DigestCtxPtr = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

constexpr std::size_t CHUNK_SIZE = 65536;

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
    auto const metadata = VONE_TRY(sys::stat(path));
    auto const fd = VONE_TRY(sys::open(path, O_RDONLY));

    std::array<EVP_MD const*, 4> const algorithms { EVP_md5(), EVP_sha1(), EVP_sha256(), EVP_sha512() };
    std::array<DigestCtxPtr, 4> contexts;
    for (std::size_t i = 0; i < algorithms.size(); ++i) {
        contexts[i].reset(EVP_MD_CTX_new());
        if (!contexts[i] || EVP_DigestInit_ex(contexts[i].get(), algorithms[i], nullptr) != 1)
            return digest_failure();
    }

    std::vector<unsigned char> buffer(CHUNK_SIZE);
    for (;;) {
        // An interrupted read is not retried: like any failed read it ends the command with its text.
        ssize_t const n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0)
            return sys::os_error(errno);
        if (n == 0)
            break;
        for (auto const& context : contexts) {
            if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
                return digest_failure();
        }
    }

    std::array<std::string, 4> hex;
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
