// The one-time secrets of a browser sign-in: the state that ties the callback to the request, and
// the proof key (RFC 7636, method S256) that ties the code exchange to this program.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vone::mail {

// Base64 with the URL alphabet ("-" and "_") and no padding.
std::string base64url(std::string_view bytes);

// count random bytes from the system's generator, in base64url.
Result<std::string> random_url_token(std::size_t count);

struct ProofKey {
    std::string verifier;  // 43 unreserved characters (32 random bytes)
    std::string challenge; // base64url(SHA-256(verifier))
};

Result<ProofKey> make_proof_key();
std::string proof_key_challenge(std::string_view verifier);

} // namespace vone::mail
