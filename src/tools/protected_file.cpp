#include "protected_file.h"

#include "core/c_handle.h"
#include "core/fill.h"
#include "core/sys.h"
#include "texts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vone::tools {

namespace {

using CipherCtxPtr = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

constexpr std::string_view MAGIC = "VONE";
constexpr char VERSION = 0x01;
constexpr std::size_t TAG_SIZE = 16;
constexpr std::size_t SALT_OFFSET = 5;
constexpr std::size_t NONCE_OFFSET = SALT_OFFSET + PROTECTED_SALT_SIZE;
constexpr std::size_t BODY_OFFSET = NONCE_OFFSET + PROTECTED_NONCE_SIZE;
constexpr std::size_t PASSWORD_MIN_BYTES = 4;

constexpr std::uint64_t SCRYPT_N = 1 << 14;
constexpr std::uint64_t SCRYPT_R = 8;
constexpr std::uint64_t SCRYPT_P = 1;
// The derivation needs 128 × r × N = 16 MiB; the limit leaves room for OpenSSL's own bookkeeping.
constexpr std::uint64_t SCRYPT_MAX_MEMORY = 64ULL * 1024 * 1024;

unsigned char const* bytes_of(std::string_view text) { return reinterpret_cast<unsigned char const*>(text.data()); }

Error text_error(std::string_view text) { return Error { std::string(text) }; }

Error with_system_text(std::string_view text, int errnum)
{
    return Error { fill(text, sys::error_to_string(errnum)), errnum };
}

// The file that a write to `path` would reach: a symbolic link is written through, as opening it
// would, rather than replaced by a plain file.
std::string write_target(std::string const& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    CHandle<char, std::free> resolved(::realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : path;
}

// Writes the pieces as the new contents of `path` through a temporary file in the same folder and a
// rename, so that a failure never leaves a half-written file where the user's file was. A file that
// could not be opened for writing in place (read-only, a folder) is refused as before, and a replaced
// file keeps its permission bits. The texts name the two ways it can fail: creating the file (with
// "{}" for the system's text) and writing it.
Result<void> replace_file(std::string const& requested_path, std::initializer_list<std::string_view> pieces,
    std::string_view create_text, std::string_view write_text)
{
    std::string const path = write_target(requested_path);
    std::optional<mode_t> kept_mode;
    if (auto existing = sys::open(path, O_WRONLY)) {
        struct stat st { };
        if (::fstat(existing->get(), &st) == 0)
            kept_mode = st.st_mode & 07777;
    } else if (existing.error().os_error != ENOENT) {
        return with_system_text(create_text, existing.error().os_error);
    }

    unsigned char random[6];
    if (RAND_bytes(random, sizeof random) != 1)
        return with_system_text(create_text, EIO);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string suffix;
    for (auto byte : random) {
        suffix += DIGITS[byte >> 4];
        suffix += DIGITS[byte & 0xF];
    }
    auto const slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string const temporary = folder + "." + name + "." + suffix + ".part";

    auto fd = sys::open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!fd)
        return with_system_text(create_text, fd.error().os_error);
    bool renamed = false;
    ScopeExit remove_temporary([&] {
        if (!renamed)
            ::unlink(temporary.c_str());
    });
    if (kept_mode)
        ::fchmod(fd->get(), *kept_mode);
    for (auto piece : pieces) {
        if (auto written = sys::write_all(fd->get(), piece); !written)
            return with_system_text(write_text, written.error().os_error);
    }
    if (::fsync(fd->get()) != 0 || ::close(fd->release()) != 0)
        return with_system_text(write_text, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return with_system_text(write_text, errno);
    renamed = true;
    return {};
}

} // namespace

Result<FileKey> derive_file_key(std::string_view password, std::string_view salt)
{
    FileKey key {};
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
    if (salt.size() != PROTECTED_SALT_SIZE || nonce.size() != PROTECTED_NONCE_SIZE || plain.size() > INT_MAX)
        return text_error(texts::PROTECTION_FAILED);

    std::string file;
    file.reserve(plain.size() + PROTECTED_OVERHEAD);
    file.append(MAGIC);
    file.push_back(VERSION);
    file.append(salt);
    file.append(nonce);
    file.resize(BODY_OFFSET + plain.size() + TAG_SIZE);
    auto* ciphertext = reinterpret_cast<unsigned char*>(file.data()) + BODY_OFFSET;
    auto* tag = ciphertext + plain.size();

    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes_of(nonce)) != 1
        || EVP_EncryptUpdate(context.get(), ciphertext, &length, bytes_of(plain), static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) != 1)
        return text_error(texts::PROTECTION_FAILED);
    return file;
}

Result<std::string> open_protected(std::string_view file, std::string_view password)
{
    // The version byte is not examined: every version so far uses the same layout.
    if (file.size() < PROTECTED_OVERHEAD || file.substr(0, MAGIC.size()) != MAGIC)
        return text_error(texts::PROTECTED_FILE_INVALID);
    auto const key = VONE_TRY(derive_file_key(password, file.substr(SALT_OFFSET, PROTECTED_SALT_SIZE)));
    auto const nonce = file.substr(NONCE_OFFSET, PROTECTED_NONCE_SIZE);
    std::size_t const ciphertext_size = file.size() - PROTECTED_OVERHEAD;
    if (ciphertext_size > INT_MAX)
        return text_error(texts::WRONG_PASSWORD);
    auto const* ciphertext = bytes_of(file) + BODY_OFFSET;
    auto const* tag = ciphertext + ciphertext_size;

    std::string plain(ciphertext_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes_of(nonce)) != 1
        || EVP_DecryptUpdate(context.get(), out, &length, ciphertext, static_cast<int>(ciphertext_size)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, const_cast<unsigned char*>(tag)) != 1
        || EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1)
        return text_error(texts::WRONG_PASSWORD);
    return plain;
}

Result<std::uint64_t> encrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password)
{
    if (password.size() < PASSWORD_MIN_BYTES)
        return text_error(texts::PASSWORD_TOO_SHORT);
    auto const plain = sys::read_file(input_path);
    if (!plain)
        return with_system_text(texts::FILE_READ_FAILED, plain.error().os_error);

    unsigned char fresh[PROTECTED_SALT_SIZE + PROTECTED_NONCE_SIZE];
    if (RAND_bytes(fresh, sizeof fresh) != 1)
        return text_error(texts::PROTECTION_FAILED);
    std::string_view const random(reinterpret_cast<char const*>(fresh), sizeof fresh);
    auto const file = VONE_TRY(seal_protected(*plain, password, random.substr(0, PROTECTED_SALT_SIZE),
        random.substr(PROTECTED_SALT_SIZE)));

    VONE_TRY_VOID(replace_file(output_path, { file }, texts::FILE_CREATE_FAILED, "{}"));
    auto const written = sys::stat(output_path);
    return written ? static_cast<std::uint64_t>(written->st_size) : 0;
}

Result<std::uint64_t> decrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password)
{
    auto const file = sys::read_file(input_path);
    if (!file)
        return with_system_text(texts::FILE_READ_FAILED, file.error().os_error);
    auto const plain = VONE_TRY(open_protected(*file, password));
    VONE_TRY_VOID(replace_file(output_path, { plain }, texts::FILE_WRITE_FAILED, texts::FILE_WRITE_FAILED));
    return static_cast<std::uint64_t>(plain.size());
}

} // namespace vone::tools
