// Protected files: a file's bytes encrypted with AES-256-GCM under a key derived from a password by
// scrypt. Layout: "VONE", version 0x01, 16-byte salt, 12-byte nonce, ciphertext, 16-byte tag.
#pragma once

#include "core/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vone::tools {

inline constexpr std::size_t PROTECTED_SALT_SIZE = 16;
inline constexpr std::size_t PROTECTED_NONCE_SIZE = 12;
// Magic, version, salt, nonce and tag: a protected file is this much longer than the plain file.
inline constexpr std::size_t PROTECTED_OVERHEAD = 49;

using FileKey = std::array<std::uint8_t, 32>;

// scrypt (N = 2^14, r = 8, p = 1) over the password's bytes as given and the salt. Error:
// "invalid output buffer length".
Result<FileKey> derive_file_key(std::string_view password, std::string_view salt);

// The whole protected file for the plain bytes under the given salt and nonce. Errors: the
// derivation's text, "Échec de la protection du fichier.".
Result<std::string> seal_protected(std::string_view plain, std::string_view password, std::string_view salt,
    std::string_view nonce);

// The plain bytes of a protected file. Errors: "Fichier protégé invalide ou endommagé.", the
// derivation's text, "Mot de passe incorrect ou fichier modifié.".
Result<std::string> open_protected(std::string_view file, std::string_view password);

// Protects input_path into output_path with a fresh salt and nonce; returns the written file's size.
// The output is replaced as a whole, never left half written. Errors: "Mot de passe trop court
// (minimum 4 caractères).", "Lecture impossible : {}", the sealing errors, "Création impossible : {}",
// the system's text of a failed write.
Result<std::uint64_t> encrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password);

// Restores the plain bytes of input_path into output_path; returns their number. Nothing is written
// unless the file opens with the password. Errors: "Lecture impossible : {}", the opening errors,
// "Écriture impossible : {}".
Result<std::uint64_t> decrypt_file(std::string const& input_path, std::string const& output_path,
    std::string_view password);

} // namespace vone::tools
