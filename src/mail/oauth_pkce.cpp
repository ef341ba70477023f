/*
 * Makes the random, URL-safe secrets of a sign-in. random_url_token draws bytes from OpenSSL's
 * generator and encodes them as base64url. make_proof_key draws a 32-byte verifier and derives its
 * challenge as the base64url of the verifier's SHA-256 digest.
 */
#include "oauth_pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <vector>

namespace vone::mail {

std::string base64url(std::string_view bytes)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The unpadded length is ceil(4n/3): n = 32 gives 43 characters, and n = 24 gives 32.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indices, e.g. "Man" (0x4D 0x61 0x6E) gives
        // "TWFu".
        unsigned const group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
        out += ALPHABET[group >> 6 & 63];
        out += ALPHABET[group & 63];
    }
    // One leftover byte gives two characters and two leftover bytes give three; no '=' padding
    // follows.
    if (bytes.size() - i == 1) {
        unsigned const group = byte(i) << 16;
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
    } else if (bytes.size() - i == 2) {
        unsigned const group = byte(i) << 16 | byte(i + 1) << 8;
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
        out += ALPHABET[group >> 6 & 63];
    }
    return out;
}

Result<std::string> random_url_token(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    // Without the system's randomness the state and the proof key would be guessable: no sign-in then.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return Error { "Le générateur aléatoire du système est indisponible." };
    return base64url(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
}

std::string proof_key_challenge(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Hashes the verifier's base64url text, not the random bytes behind it, as the S256 method
    // requires.
    SHA256(reinterpret_cast<unsigned char const*>(verifier.data()), verifier.size(), digest);
    return base64url(std::string_view(reinterpret_cast<char const*>(digest), sizeof digest));
}

Result<ProofKey> make_proof_key()
{
    // 32 random bytes encode to a 43-character verifier drawn from the URL alphabet.
    auto verifier = VONE_TRY(random_url_token(32));
    auto challenge = proof_key_challenge(verifier);
    return ProofKey { std::move(verifier), std::move(challenge) };
}

} // namespace vone::mail
