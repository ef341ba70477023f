// Where the browser sign-in of each mail provider happens and what it asks for.
#pragma once

#include <cstdint>
#include <string>

namespace vone::mail {

struct OAuthEndpoints {
    std::string authorize_host;
    std::string authorize_path;
    std::string token_host;
    std::string token_path;
    std::uint16_t token_port = 443;
    std::string scope;            // percent-encoded, as it goes into the URL
    std::string extra_parameters; // appended after the scope, each beginning with "&"
};

// "hotmail" and "outlook" (exactly) sign in with the Microsoft endpoints; any other name, the empty
// one included, with the Google ones.
OAuthEndpoints oauth_endpoints_for(std::string const& provider);

// The address the browser is sent to. The client id and redirect URI go in as they stand; state and
// challenge (both base64url) bind the callback to this sign-in (RFC 6749 §10.12, RFC 7636).
std::string authorization_url(OAuthEndpoints const& endpoints, std::string const& client_id,
    std::string const& redirect_uri, std::string const& state, std::string const& challenge);

} // namespace vone::mail
