// The OAuth sign-in through the user's browser (authorization code with a loopback redirect, state
// and proof key): the access token that an "oauth2" account keeps as its password.
#pragma once

#include "core/result.h"
#include "oauth_endpoints.h"

#include <chrono>
#include <functional>
#include <string>

namespace vone::mail {

// Hands the authorization URL to a browser; whether that worked is not observed.
using BrowserOpener = std::function<void(std::string const& url)>;

struct OAuthSignIn {
    OAuthEndpoints endpoints;
    BrowserOpener open_browser;
    // How long the user may take in the browser: a browser that never returns must not hold a
    // worker thread for ever.
    std::chrono::milliseconds browser_wait = std::chrono::minutes(5);
    // How long the browser may take to send its request once connected.
    std::chrono::seconds request_wait { 10 };
};

// The sign-in with the provider's endpoints and the desktop's opener.
Result<std::string> oauth_loopback_login(std::string const& provider, std::string const& client_id,
    std::string const& client_secret);

// The same against any endpoints and opener.
Result<std::string> run_oauth_sign_in(OAuthSignIn const& sign_in, std::string const& client_id,
    std::string const& client_secret);

} // namespace vone::mail
