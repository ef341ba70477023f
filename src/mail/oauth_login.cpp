/*
 * Drives one browser sign-in from start to token. It opens the loopback listener, makes a random
 * state and a proof key, hands the authorization URL to the opener, then waits for the browser's
 * single callback. The callback's code is kept only when its state matches. The browser is
 * answered either way, and only then is the code exchanged over TLS, together with the proof key's
 * verifier, for an access token. oauth_loopback_login runs the same steps with the provider's
 * endpoints and the system opener.
 */
#include "oauth_login.h"

#include "core/fill.h"
#include "core/opener.h"
#include "oauth_callback.h"
#include "oauth_pkce.h"
#include "oauth_token.h"
#include "texts.h"
#include "white_space.h"

namespace vone::mail {

namespace {

// The state carries 128 bits or more, so another local process cannot guess it.
constexpr std::size_t STATE_BYTES = 24;

// Returned when the callback brings no usable code, whether the user cancelled or the state did
// not match.
Error cancelled() { return Error { std::string(texts::OAUTH_CANCELLED) }; }

} // namespace

Result<std::string> run_oauth_sign_in(OAuthSignIn const& sign_in, std::string const& client_id_text,
    std::string const& client_secret_text)
{
    // A client id made only of white space is refused before any port is opened.
    auto const client_id = trim_white_space(client_id_text);
    if (client_id.empty())
        return Error { std::string(texts::OAUTH_CLIENT_ID_REQUIRED) };
    auto const listener = VONE_TRY(CallbackListener::open());
    // The same redirect URI must be sent again in the token request below; the listener stays open
    // for the whole run.
    auto const redirect_uri = listener.redirect_uri();
    auto const state = VONE_TRY(random_url_token(STATE_BYTES));
    auto const proof_key = VONE_TRY(make_proof_key());
    // Without an opener the URL goes nowhere, and the wait below runs until its time-out unless
    // something else connects.
    if (sign_in.open_browser)
        sign_in.open_browser(authorization_url(sign_in.endpoints, client_id, redirect_uri, state, proof_key.challenge));

    auto browser = listener.accept_browser(sign_in.browser_wait);
    // Wraps the wait's error in the user wording; after a time-out the wrapped text is the
    // system's text for ETIMEDOUT.
    if (!browser)
        return Error { vone::fill(texts::OAUTH_WAIT_FAILED, browser.error().text), browser.error().os_error };
    auto const target = receive_callback_target(browser.value().get(), sign_in.request_wait);
    auto code = authorization_code(target);
    // A callback that does not carry this sign-in's state was not sent by the provider for it: any
    // local program could otherwise slip in a code of its own choosing.
    if (query_parameter(target, "state") != state)
        code.clear();
    // The browser gets its page before the token exchange, so the tab does not wait on the
    // network.
    answer_browser(browser.value().get(), code.empty() ? cancel_response() : success_response());
    if (code.empty())
        return cancelled();

    // The verifier must be the one whose challenge went into the URL; the provider checks that the
    // two belong together.
    TokenRequest const request { .code = code,
        .client_id = client_id,
        .redirect_uri = redirect_uri,
        .code_verifier = proof_key.verifier,
        .client_secret = trim_white_space(client_secret_text) };
    auto const answer = VONE_TRY(post_token_request(sign_in.endpoints, token_request_body(request)));
    return access_token_from_answer(answer);
}

Result<std::string> oauth_loopback_login(std::string const& provider, std::string const& client_id,
    std::string const& client_secret)
{
    OAuthSignIn const sign_in { .endpoints = oauth_endpoints_for(provider),
        .open_browser = [](std::string const& url) { (void)core::open_with_system(url); } };
    return run_oauth_sign_in(sign_in, client_id, client_secret);
}

} // namespace vone::mail
