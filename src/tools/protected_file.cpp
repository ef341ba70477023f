/*
 * Protects files with a password: scrypt turns the password and a random salt into an AES-256 key,
 * and GCM encrypts the content and yields a 16-byte tag that later proves both password and
 * content. The layout is "VONE", a version byte, salt, nonce, ciphertext and tag. seal_protected
 * and open_protected work on whole texts in memory; encrypt_file and decrypt_file stream blocks
 * through GcmStream into a PendingFile, which takes the output name only on commit, so any early
 * return leaves nothing at the output path.
 */
#include "protected_file.h"

#include "pending_file.h"
#include "texts.h"

#include "core/c_handle.h"
#include "core/fill.h"
#include "core/sys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vone::tools {

namespace {

using CipherCtxPtr = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

constexpr std::string_view MAGIC = "VONE";
constexpr char VERSION = 0x01;
constexpr std::size_t TAG_SIZE = 16;
// The salt follows the four bytes of MAGIC and the version byte; each later offset adds the size
// of the field before it.
constexpr std::size_t SALT_OFFSET = 5;
constexpr std::size_t NONCE_OFFSET = SALT_OFFSET + PROTECTED_SALT_SIZE;
constexpr std::size_t BODY_OFFSET = NONCE_OFFSET + PROTECTED_NONCE_SIZE;
// Counted in bytes, not characters: two characters of two UTF-8 bytes each already reach it.
constexpr std::size_t PASSWORD_MIN_BYTES = 4;

constexpr std::uint64_t SCRYPT_N = 1 << 14;
constexpr std::uint64_t SCRYPT_R = 8;
constexpr std::uint64_t SCRYPT_P = 1;
// The derivation needs 128 × r × N = 16 MiB; the limit leaves room for OpenSSL's own bookkeeping.
constexpr std::uint64_t SCRYPT_MAX_MEMORY = 64ULL * 1024 * 1024;

// Files are read, encrypted in place and written in blocks of this size, so that memory stays the
// same whatever the file's size.
constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

unsigned char const* bytes_of(std::string_view text) { return reinterpret_cast<unsigned char const*>(text.data()); }

Error text_error(std::string_view text) { return Error { std::string(text) }; }

Error with_system_text(std::string_view text, int errnum)
{
    return Error { fill(text, sys::error_to_string(errnum)), errnum };
}

// AES-256-GCM over a stream fed in pieces of any size; the cipher's own calls take an int length, so
// larger pieces are cut before they reach it.
class GcmStream {
public:
    enum class Direction { Seal, Open };

    GcmStream(Direction direction, FileKey const& key, std::string_view nonce)
        : m_direction(direction)
        , m_context(EVP_CIPHER_CTX_new())
    {
        auto* init = direction == Direction::Seal ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
        // m_ok is false when the context cannot be allocated or the cipher refuses key or nonce,
        // and once false stays so: every later update, seal_tag or check_tag fails at once.
        m_ok = m_context && init(m_context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes_of(nonce)) == 1;
    }

    // `out` may be `in` itself.
    bool update(unsigned char const* in, unsigned char* out, std::size_t size)
    {
        auto* step = m_direction == Direction::Seal ? EVP_EncryptUpdate : EVP_DecryptUpdate;
        while (m_ok && size > 0) {
            // GCM gives out as many bytes as it takes in, so a returned length differing from the
            // piece counts as a failure.
            int const piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
            int length = 0;
            m_ok = step(m_context.get(), out, &length, in, piece) == 1 && length == piece;
            in += piece;
            out += piece;
            size -= static_cast<std::size_t>(piece);
        }
        return m_ok;
    }

    bool seal_tag(unsigned char* tag)
    {
        // GCM writes no bytes at the end; rest only gives the call somewhere to write. The tag
        // exists only after this final call.
        unsigned char rest[16];
        int length = 0;
        return m_ok && EVP_EncryptFinal_ex(m_context.get(), rest, &length) == 1
            && EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) == 1;
    }

    bool check_tag(unsigned char const* tag)
    {
        unsigned char rest[16];
        int length = 0;
        // The expected tag must be set before the final call, which fails when the computed tag
        // differs: a wrong password or any changed salt, nonce or ciphertext byte ends here.
        return m_ok
            && EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, const_cast<unsigned char*>(tag)) == 1
            && EVP_DecryptFinal_ex(m_context.get(), rest, &length) == 1;
    }

private:
    Direction m_direction;
    CipherCtxPtr m_context;
    bool m_ok = false;
};

// Fills the buffer from the descriptor unless the end comes first; returns the bytes read.
Result<std::size_t> read_full(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    // A short count comes only at the end of the file: EINTR restarts the read, other errors
    // return, and 0 ends the loop.
    while (done < size) {
        ssize_t const n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return sys::os_error(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Result<UniqueFd> open_for_reading(std::string const& path)
{
    // A named pipe or a device is refused at once rather than waited on or read without end.
    auto fd = sys::open_regular_file(path);
    if (!fd)
        return with_system_text(texts::FILE_READ_FAILED, fd.error().os_error);
    ::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

} // namespace

Result<FileKey> derive_file_key(std::string_view password, std::string_view salt)
{
    FileKey key {};
    // The cost figures are fixed, so the same password and salt always give the same key.
    if (EVP_PBE_scrypt(password.data(), password.size(), bytes_of(salt), salt.size(), SCRYPT_N, SCRYPT_R, SCRYPT_P,
            SCRYPT_MAX_MEMORY, key.data(), key.size())
        != 1)
        return text_error(texts::KEY_DERIVATION_FAILED);
    return key;
}

Result<std::string> seal_protected(std::string_view plain, std::string_view password, std::string_view salt,
    std::string_view nonce)
{
    auto const key = VONE_TRY(derive_file_key(password, salt));
    if (salt.size() != PROTECTED_SALT_SIZE || nonce.size() != PROTECTED_NONCE_SIZE)
        return text_error(texts::PROTECTION_FAILED);

    std::string file;
    file.reserve(plain.size() + PROTECTED_OVERHEAD);
    file.append(MAGIC);
    file.push_back(VERSION);
    file.append(salt);
    file.append(nonce);
    // The string is grown to its final size at once so the cipher writes straight into it; the
    // ciphertext keeps the plain text's length and the tag follows it.
    file.resize(BODY_OFFSET + plain.size() + TAG_SIZE);
    auto* ciphertext = reinterpret_cast<unsigned char*>(file.data()) + BODY_OFFSET;

    GcmStream stream(GcmStream::Direction::Seal, key, nonce);
    if (!stream.update(bytes_of(plain), ciphertext, plain.size()) || !stream.seal_tag(ciphertext + plain.size()))
        return text_error(texts::PROTECTION_FAILED);
    return file;
}

Result<std::string> open_protected(std::string_view file, std::string_view password)
{
    // The version byte is not examined: every version so far uses the same layout.
    if (file.size() < PROTECTED_OVERHEAD || file.substr(0, MAGIC.size()) != MAGIC)
        return text_error(texts::PROTECTED_FILE_INVALID);
    auto const key = VONE_TRY(derive_file_key(password, file.substr(SALT_OFFSET, PROTECTED_SALT_SIZE)));
    std::size_t const ciphertext_size = file.size() - PROTECTED_OVERHEAD;
    auto const* ciphertext = bytes_of(file) + BODY_OFFSET;

    std::string plain(ciphertext_size, '\0');
    GcmStream stream(GcmStream::Direction::Open, key, file.substr(NONCE_OFFSET, PROTECTED_NONCE_SIZE));
    // Every cipher failure, wrong password or modified file alike, gives WRONG_PASSWORD, and the
    // plain text is returned only after the tag matched.
    if (!stream.update(ciphertext, reinterpret_cast<unsigned char*>(plain.data()), ciphertext_size)
        || !stream.check_tag(ciphertext + ciphertext_size))
        return text_error(texts::WRONG_PASSWORD);
    return plain;
}

Result<std::uint64_t> encrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password)
{
    if (password.size() < PASSWORD_MIN_BYTES)
        return text_error(texts::PASSWORD_TOO_SHORT);
    auto const input = VONE_TRY(open_for_reading(input_path));

    std::string header(MAGIC);
    header.push_back(VERSION);
    header.resize(BODY_OFFSET);
    // One random draw fills salt and nonce together, the bytes from SALT_OFFSET to BODY_OFFSET, so
    // each encryption gets a fresh key and nonce even for the same password.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(header.data()) + SALT_OFFSET, BODY_OFFSET - SALT_OFFSET) != 1)
        return text_error(texts::PROTECTION_FAILED);
    std::string_view const fresh(header);
    auto const key = VONE_TRY(derive_file_key(password, fresh.substr(SALT_OFFSET, PROTECTED_SALT_SIZE)));
    GcmStream stream(GcmStream::Direction::Seal, key, fresh.substr(NONCE_OFFSET, PROTECTED_NONCE_SIZE));

    // From here an early return drops output, whose destructor removes the temporary file.
    auto output = VONE_TRY(PendingFile::create(output_path, texts::FILE_CREATE_FAILED));
    // With "{}" as text, a write error reads as the system's text alone.
    VONE_TRY_VOID(output.write(header, "{}"));
    std::uint64_t total = header.size();
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (;;) {
        auto const read = read_full(input.get(), block.data(), block.size());
        if (!read)
            return with_system_text(texts::FILE_READ_FAILED, read.error().os_error);
        if (*read == 0)
            break;
        // Each block is encrypted in place and written before the next read, so memory holds one
        // block whatever the file size.
        if (!stream.update(block.data(), block.data(), *read))
            return text_error(texts::PROTECTION_FAILED);
        VONE_TRY_VOID(output.write({ reinterpret_cast<char const*>(block.data()), *read }, "{}"));
        total += *read;
    }
    unsigned char tag[TAG_SIZE];
    if (!stream.seal_tag(tag))
        return text_error(texts::PROTECTION_FAILED);
    VONE_TRY_VOID(output.write({ reinterpret_cast<char const*>(tag), TAG_SIZE }, "{}"));
    VONE_TRY_VOID(output.commit("{}"));
    // Bytes written: header, body and tag; a 3 MiB input gives BODY_OFFSET + 3145728 + 16.
    return total + TAG_SIZE;
}

Result<std::uint64_t> decrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password)
{
    auto const input = VONE_TRY(open_for_reading(input_path));
    struct stat info { };
    // The size is taken once, before reading; the ciphertext length and tag position follow from
    // it, and bytes added later are not read.
    if (::fstat(input.get(), &info) != 0)
        return with_system_text(texts::FILE_READ_FAILED, errno);

    unsigned char header[BODY_OFFSET];
    auto const header_read = read_full(input.get(), header, sizeof header);
    if (!header_read)
        return with_system_text(texts::FILE_READ_FAILED, header_read.error().os_error);
    std::string_view const head(reinterpret_cast<char const*>(header), *header_read);
    // The version byte is not examined: every version so far uses the same layout.
    if (static_cast<std::uint64_t>(info.st_size) < PROTECTED_OVERHEAD || head.size() < BODY_OFFSET
        || head.substr(0, MAGIC.size()) != MAGIC)
        return text_error(texts::PROTECTED_FILE_INVALID);
    // A file of exactly PROTECTED_OVERHEAD bytes gives 0: the loop is skipped and only the tag of
    // an empty content is checked.
    std::uint64_t const ciphertext_size = static_cast<std::uint64_t>(info.st_size) - PROTECTED_OVERHEAD;

    unsigned char tag[TAG_SIZE];
    // pread leaves the file offset where the header read stopped, so the block loop starts right
    // after the header.
    auto const tag_read = ::pread(input.get(), tag, TAG_SIZE, static_cast<off_t>(BODY_OFFSET + ciphertext_size));
    if (tag_read < 0)
        return with_system_text(texts::FILE_READ_FAILED, errno);
    if (static_cast<std::size_t>(tag_read) != TAG_SIZE)
        return text_error(texts::PROTECTED_FILE_INVALID);

    auto const key = VONE_TRY(derive_file_key(password, head.substr(SALT_OFFSET, PROTECTED_SALT_SIZE)));
    GcmStream stream(GcmStream::Direction::Open, key, head.substr(NONCE_OFFSET, PROTECTED_NONCE_SIZE));

    // The plain bytes go to a temporary file that takes the target's name only once the tag has
    // matched: a wrong password or a modified file leaves neither a partial file nor any unchecked byte.
    auto output = VONE_TRY(PendingFile::create(output_path, texts::FILE_WRITE_FAILED));
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (std::uint64_t left = ciphertext_size; left > 0;) {
        std::size_t const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        auto const read = read_full(input.get(), block.data(), wanted);
        if (!read)
            return with_system_text(texts::FILE_READ_FAILED, read.error().os_error);
        if (*read != wanted) // the file shrank while it was read
            return text_error(texts::PROTECTED_FILE_INVALID);
        // The decrypted bytes written so far are unchecked; they stay in the temporary file until
        // check_tag and commit succeed.
        if (!stream.update(block.data(), block.data(), wanted))
            return text_error(texts::WRONG_PASSWORD);
        VONE_TRY_VOID(output.write({ reinterpret_cast<char const*>(block.data()), wanted }, texts::FILE_WRITE_FAILED));
        left -= wanted;
    }
    if (!stream.check_tag(tag))
        return text_error(texts::WRONG_PASSWORD);
    VONE_TRY_VOID(output.commit(texts::FILE_WRITE_FAILED));
    // GCM keeps lengths, so this equals the plain bytes written.
    return ciphertext_size;
}

} // namespace vone::tools
