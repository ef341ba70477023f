// The exchange of an authorization code for an access token at the provider's token endpoint.
#pragma once

#include "core/result.h"
#include "oauth_endpoints.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vone::mail {

// The most of the token endpoint's answer that is read; a real one is a few kilobytes.
inline constexpr std::size_t MAX_TOKEN_ANSWER_BYTES = 1024 * 1024;

struct TokenRequest {
    std::string code;
    std::string client_id;     // trimmed
    std::string redirect_uri;
    std::string code_verifier;
    std::string client_secret; // trimmed; left out of the body when empty
};

// The form body, each value as it stands.
std::string token_request_body(TokenRequest const& request);

// POSTs the body over a checked TLS connection and returns the answer as text (status line and
// headers included). Errors are worded for the user.
Result<std::string> post_token_request(OAuthEndpoints const& endpoints, std::string const& body);

// The access token of the answer's JSON object, or the text that says why there is none.
Result<std::string> access_token_from_answer(std::string_view answer);

} // namespace vone::mail
