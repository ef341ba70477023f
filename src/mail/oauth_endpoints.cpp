/*
 * Maps a provider name to the hosts, paths and scope of its OAuth sign-in, and builds from them
 * the browser URL carrying the state and S256 challenge. Host names come from core constants, and
 * each scope is put together already percent-encoded.
 */
#include "oauth_endpoints.h"

#include "core/endpoints.h"

namespace vone::mail {

OAuthEndpoints oauth_endpoints_for(std::string const& provider)
{
    using namespace vone::core;
    // Exact, case-sensitive comparison: "Outlook" falls through to the Google endpoints.
    if (provider == "hotmail" || provider == "outlook") {
        std::string const scope_host(MICROSOFT_MAIL_SCOPE_HOST);
        return {
            .authorize_host = std::string(MICROSOFT_LOGIN_HOST),
            .authorize_path = "/common/oauth2/v2.0/authorize",
            .token_host = std::string(MICROSOFT_LOGIN_HOST),
            .token_path = "/common/oauth2/v2.0/token",
            .scope = "https%3A%2F%2F" + scope_host + "%2FIMAP.AccessAsUser.All%20https%3A%2F%2F" + scope_host
                + "%2FSMTP.Send%20offline_access",
            .extra_parameters = "",
        };
    }
    // access_type=offline and prompt=consent ask Google to issue a refresh token on each sign-in.
    return {
        .authorize_host = std::string(GOOGLE_ACCOUNTS_HOST),
        .authorize_path = "/o/oauth2/v2/auth",
        .token_host = std::string(GOOGLE_TOKEN_HOST),
        .token_path = "/token",
        .scope = "https%3A%2F%2F" + std::string(GOOGLE_MAIL_SCOPE_HOST) + "%2F",
        .extra_parameters = "&access_type=offline&prompt=consent",
    };
}

std::string authorization_url(OAuthEndpoints const& endpoints, std::string const& client_id,
    std::string const& redirect_uri, std::string const& state, std::string const& challenge)
{
    // The parameters join in a fixed order. extra_parameters either begins with its own "&" or is
    // empty, so nothing is added between it and the scope.
    return "https://" + endpoints.authorize_host + endpoints.authorize_path + "?client_id=" + client_id
        + "&redirect_uri=" + redirect_uri + "&response_type=code&scope=" + endpoints.scope + endpoints.extra_parameters
        + "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256";
}

} // namespace vone::mail
