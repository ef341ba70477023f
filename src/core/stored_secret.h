// Secrets kept in store documents: "aes256:" + Base64(nonce, AES-256-GCM ciphertext, tag) under the
// local key, which is derived from the 32 random bytes of ".local.key" and the user name.
#pragma once

#include "result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vone::core {

using LocalKey = std::array<std::uint8_t, 32>;

// Reads the key file, creating it on first use. An existing file is never replaced, even when it
// cannot be used (wrong size, unreadable): the secrets stored under it would be lost.
Result<LocalKey> derive_local_key();

// The empty text for an empty value, else the stored-secret text; errors with "Chiffrement du secret impossible."
// when a non-empty value cannot be encrypted, so that callers never store an empty secret by mistake.
Result<std::string> encrypt_secret_checked(std::string_view plain);

// The empty text for an empty value or on any failure.
std::string encrypt_stored_secret(std::string_view plain);

// The plain value, or the empty text when the input is not a readable stored secret.
std::string decrypt_stored_secret(std::string_view stored);

} // namespace vone::core
