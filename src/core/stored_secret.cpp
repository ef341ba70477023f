/*
 * Seals secrets with AES-256-GCM under a key hashed from the ".local.key" file in the data folder
 * plus the user name. derive_local_key reads that file, or creates it when it is absent.
 * encrypt_secret_checked draws a fresh nonce, encrypts, appends the tag and prefixes the Base64 of
 * the result. decrypt_stored_secret splits that layout back apart and gives the empty text on any
 * failure. Both directions derive the key again on every call.
 */
#include "stored_secret.h"

#include "base64.h"
#include "c_handle.h"
#include "store.h"
#include "sys.h"
#include "text_encoding.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unistd.h>

namespace vone::core {

namespace {

constexpr std::string_view PREFIX = "aes256:";
// A sealed value is nonce, ciphertext and tag in a row, so 5 plain bytes become 12 + 5 + 16 = 33
// bytes before Base64.
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;
constexpr std::size_t KEY_FILE_SIZE = 32;

using CipherCtxPtr = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

Error key_unavailable() { return Error { "Clé locale indisponible." }; }

// Takes the first of USERNAME and USER that is set and valid UTF-8. When the chosen value changes,
// the derived key changes and earlier secrets no longer decrypt.
std::string user_name()
{
    for (char const* variable : { "USERNAME", "USER" }) {
        if (char const* value = std::getenv(variable); value && is_valid_utf8(value))
            return value;
    }
    return {};
}

Result<std::string> read_key_material(std::string const& path)
{
    // Read errors keep their errno. A file of any size other than 32 bytes counts as no key.
    auto bytes = VONE_TRY(sys::read_file(path));
    if (bytes.size() != KEY_FILE_SIZE)
        return key_unavailable();
    return bytes;
}

// Creates the key file without ever replacing one: the new bytes are written to a temporary file
// that is then linked under the final name, which fails if another thread or process got there
// first; the winner's file is then read.
Result<std::string> create_key_material(std::string const& folder, std::string const& path)
{
    std::string material(KEY_FILE_SIZE, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(material.data()), static_cast<int>(material.size())) != 1)
        return key_unavailable();
    std::string temporary = folder + "/.local.key.XXXXXX";
    // mkostemp rewrites the XXXXXX in place, which is why the name is a mutable string.
    int const fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return sys::os_error(errno);
    UniqueFd owned(fd);
    // Runs on every path, success included: once linked, the data lives under the final name.
    ScopeExit remove_temporary([&] { ::unlink(temporary.c_str()); });
    ::fchmod(fd, 0600);
    VONE_TRY_VOID(sys::write_all(fd, material));
    if (::fsync(fd) != 0)
        return sys::os_error(errno);
    // link is used rather than rename because link never overwrites an existing key file.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        // Another writer won the race, so its file is read and size-checked instead of ours.
        if (errno == EEXIST)
            return read_key_material(path);
        return sys::os_error(errno);
    }
    return material;
}

} // namespace

Result<LocalKey> derive_local_key()
{
    std::string const folder = app_data_dir();
    std::string const path = folder + "/.local.key";
    auto material = sys::read_file(path);
    // Only a missing file leads to creation; any other read error is returned, so an existing key
    // is never replaced.
    if (!material && material.error().os_error == ENOENT)
        material = create_key_material(folder, path);
    if (!material)
        return std::move(material).error();
    if (material->size() != KEY_FILE_SIZE)
        return key_unavailable();

    // With a 4-byte user name, 36 bytes are hashed into the 32-byte key.
    std::string const salted = *material + user_name();
    LocalKey key {};
    SHA256(reinterpret_cast<unsigned char const*>(salted.data()), salted.size(), key.data());
    return key;
}

Result<std::string> encrypt_secret_checked(std::string_view plain)
{
    // An empty secret needs no key, so the key file is neither read nor created.
    if (plain.empty())
        return std::string();
    Error const failed { "Chiffrement du secret impossible." };
    auto const key = derive_local_key();
    if (!key)
        return failed;

    std::string sealed(NONCE_SIZE + plain.size() + TAG_SIZE, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    auto* ciphertext = nonce + NONCE_SIZE;
    // The tag slot starts right after the ciphertext, which has the same length as the plain text
    // in GCM.
    auto* tag = ciphertext + plain.size();
    if (RAND_bytes(nonce, NONCE_SIZE) != 1)
        return failed;

    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1
        || EVP_EncryptUpdate(context.get(), ciphertext, &length, reinterpret_cast<unsigned char const*>(plain.data()),
               static_cast<int>(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) != 1)
        return failed;
    return std::string(PREFIX) + base64_encode(sealed);
}

std::string encrypt_stored_secret(std::string_view plain)
{
    auto encrypted = encrypt_secret_checked(plain);
    return encrypted ? std::move(encrypted).value() : std::string();
}

std::string decrypt_stored_secret(std::string_view stored)
{
    if (stored.size() < PREFIX.size() || stored.substr(0, PREFIX.size()) != PREFIX)
        return {};
    auto sealed = base64_decode(stored.substr(PREFIX.size()));
    // Anything shorter than nonce plus tag cannot be a sealed value; exactly 28 bytes decodes to
    // an empty value whose tag is still checked.
    if (!sealed || sealed->size() <= NONCE_SIZE || sealed->size() < NONCE_SIZE + TAG_SIZE)
        return {};
    auto const key = derive_local_key();
    if (!key)
        return {};

    auto const* nonce = reinterpret_cast<unsigned char const*>(sealed->data());
    std::size_t const ciphertext_size = sealed->size() - NONCE_SIZE - TAG_SIZE;
    auto const* ciphertext = nonce + NONCE_SIZE;
    auto const* tag = ciphertext + ciphertext_size;
    std::string plain(ciphertext_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());

    CipherCtxPtr context(EVP_CIPHER_CTX_new());
    int length = 0;
    // The expected tag is set before DecryptFinal, which fails on a wrong key or altered bytes, so
    // such input yields the empty text.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1
        || EVP_DecryptUpdate(context.get(), out, &length, ciphertext, static_cast<int>(ciphertext_size)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, const_cast<unsigned char*>(tag)) != 1
        || EVP_DecryptFinal_ex(context.get(), out + length, &length) != 1)
        return {};
    // A decrypted value that is not UTF-8 is refused like a failed decryption.
    if (!is_valid_utf8(plain))
        return {};
    return plain;
}

} // namespace vone::core
