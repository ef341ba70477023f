// The browser sign-in: its URL and form body, the callback's reading, the token answer's texts, and
// whole sign-ins against a played browser and a real TLS token endpoint on loopback
// (tests/peers/https_server.py with a throw-away certificate authority).
#include "core/test_env.h"
#include "mail/oauth_callback.h"
#include "mail/oauth_endpoints.h"
#include "mail/oauth_login.h"
#include "mail/oauth_pkce.h"
#include "mail/oauth_token.h"
#include "peers/https_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace vone::mail;

// Only the exact strings "outlook" and "hotmail" pick the first pair of endpoints; a capital
// letter, a trailing space or an empty name all get the other pair without error, and the token
// port is 443 for every row.
TEST(OAuthEndpoints, ProviderNamesAreMatchedExactly)
{
    struct Case {
        char const* provider;
        char const* authorize;
        char const* token;
    };
    Case const cases[] = {
        { "outlook", "login.microsoftonline.com/common/oauth2/v2.0/authorize", "login.microsoftonline.com/common/oauth2/v2.0/token" },
        { "hotmail", "login.microsoftonline.com/common/oauth2/v2.0/authorize", "login.microsoftonline.com/common/oauth2/v2.0/token" },
        { "Outlook", "accounts.google.com/o/oauth2/v2/auth", "oauth2.googleapis.com/token" },
        { "hotmail ", "accounts.google.com/o/oauth2/v2/auth", "oauth2.googleapis.com/token" },
        { "", "accounts.google.com/o/oauth2/v2/auth", "oauth2.googleapis.com/token" },
    };
    for (auto const& c : cases) {
        auto const endpoints = oauth_endpoints_for(c.provider);
        EXPECT_EQ(endpoints.authorize_host + endpoints.authorize_path, c.authorize) << c.provider;
        EXPECT_EQ(endpoints.token_host + endpoints.token_path, c.token) << c.provider;
        EXPECT_EQ(endpoints.token_port, 443);
    }
}

// The client id and redirect URI go into the URL unescaped while the scope is percent-encoded;
// state, code_challenge and code_challenge_method are the last three parameters, an order that
// both PlayedBrowser's pattern and the sign-in test's end-anchored pattern rely on.
TEST(OAuthEndpoints, AuthorizationUrlKeepsItsValuesAsTheyStandAndEndsWithStateAndChallenge)
{
    EXPECT_EQ(authorization_url(oauth_endpoints_for("gmail"), "id.apps", "http://127.0.0.1:4321/callback", "S", "C"),
        "https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps&redirect_uri=http://127.0.0.1:4321/callback"
        "&response_type=code&scope=https%3A%2F%2Fmail.google.com%2F&access_type=offline&prompt=consent"
        "&state=S&code_challenge=C&code_challenge_method=S256");
    EXPECT_EQ(authorization_url(oauth_endpoints_for("outlook"), "abc", "http://127.0.0.1:1/callback", "S", "C"),
        "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=abc"
        "&redirect_uri=http://127.0.0.1:1/callback&response_type=code&scope=https%3A%2F%2Foutlook.office.com"
        "%2FIMAP.AccessAsUser.All%20https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access"
        "&state=S&code_challenge=C&code_challenge_method=S256");
}

TEST(OAuthProofKey, ChallengeIsTheUnpaddedUrlBase64OfTheVerifiersDigest)
{
    // Worked out with Python's hashlib and base64.urlsafe_b64encode.
    EXPECT_EQ(proof_key_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r0W4bl4K0wq6sQ"), "_B-jW_XEi-ATNdmFnIzVhHFpWuKq20-QY42s5q_JfUM");
    // A two-byte input gives three characters with no padding, and the expected text uses the URL
    // alphabet's '-' and '_' in place of '+' and '/'.
    EXPECT_EQ(base64url("\xfb\xff"), "-_8");
    // In padded base64 this would be "YQ=="; the two '=' are dropped.
    EXPECT_EQ(base64url("a"), "YQ");
    auto const first = make_proof_key();
    auto const second = make_proof_key();
    ASSERT_TRUE(first && second);
    // Each verifier is 43 characters drawn only from the URL-safe alphabet; the two calls must
    // differ, and the stored challenge must equal the one recomputed from the verifier.
    EXPECT_TRUE(std::regex_match(first.value().verifier, std::regex("[A-Za-z0-9_-]{43}")));
    EXPECT_NE(first.value().verifier, second.value().verifier);
    EXPECT_EQ(first.value().challenge, proof_key_challenge(first.value().verifier));
}

// Values come back raw: a '/' inside a value is kept and "%2F" is not decoded. Parameters may come
// in any order, a missing code and an empty one both read as "", and "mystate" shows a name must
// match whole, not as a suffix.
TEST(OAuthCallback, CodeAndStateAreReadFromTheTarget)
{
    struct Case {
        char const* target;
        char const* code;
        char const* state; // nullptr: absent
    };
    Case const cases[] = {
        { "/callback?code=4/0Ab-x&scope=https://mail.google.com/&state=xyz", "4/0Ab-x", "xyz" },
        { "/callback?state=xyz&code=M.R3_BAY", "M.R3_BAY", "xyz" },
        { "/callback?error=access_denied&state=xyz", "", "xyz" },
        { "/callback?code=&state=xyz", "", "xyz" },
        { "/callback?code=abc%2Fdef", "abc%2Fdef", nullptr },
        { "/callback?mystate=xyz&code=1", "1", nullptr },
        { "", "", nullptr },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(authorization_code(c.target), c.code) << c.target;
        auto const state = query_parameter(c.target, "state");
        EXPECT_EQ(state.has_value(), c.state != nullptr) << c.target;
        if (state && c.state) {
            EXPECT_EQ(*state, c.state) << c.target;
        }
    }
}

// Parameters come in a fixed order with the verifier right after grant_type. Values such as the
// redirect URI are not percent-encoded, and an empty client_secret leaves the parameter out
// entirely instead of sending "client_secret=".
TEST(OAuthToken, BodyCarriesTheVerifierAfterTheGrantAndTheSecretOnlyWhenGiven)
{
    TokenRequest request { "C0DE", "id", "http://127.0.0.1:9/callback", "V", "" };
    EXPECT_EQ(token_request_body(request),
        "code=C0DE&client_id=id&redirect_uri=http://127.0.0.1:9/callback&grant_type=authorization_code&code_verifier=V");
    request.client_secret = "s3cr3t";
    EXPECT_EQ(token_request_body(request),
        "code=C0DE&client_id=id&redirect_uri=http://127.0.0.1:9/callback&grant_type=authorization_code"
        "&code_verifier=V&client_secret=s3cr3t");
}

// A string access_token gives the token, and an error_description appears in parentheses. With no
// description, an empty token or a non-string token, the result is the "token vide" text whatever
// the status. JSON cut short gives "incomplète", and a body that is not JSON at all, or an empty
// answer, gives "invalide".
TEST(OAuthToken, AnswersGiveTheTokenOrTheReason)
{
    struct Case {
        char const* answer;
        bool ok;
        char const* text;
    };
    Case const cases[] = {
        { "HTTP/1.1 200 OK\r\n\r\n{\"token_type\":\"Bearer\",\"access_token\":\"ya29.a0\",\"expires_in\":3599}", true, "ya29.a0" },
        { "HTTP/1.1 400 Bad Request\r\n\r\n{\"error\":\"invalid_grant\",\"error_description\":\"Bad Request\"}", false,
            "Le serveur OAuth a refusé l’échange (Bad Request)." },
        { "HTTP/1.1 400 Bad Request\r\n\r\n{\"error\":\"invalid_client\"}", false, "Le serveur OAuth a refusé l’échange (token vide)." },
        { "HTTP/1.1 200 OK\r\n\r\n{\"access_token\":\"\"}", false, "Le serveur OAuth a refusé l’échange (token vide)." },
        { "HTTP/1.1 200 OK\r\n\r\n{\"access_token\":42}", false, "Le serveur OAuth a refusé l’échange (token vide)." },
        { "HTTP/1.1 200 OK\r\n\r\n{\"access_token\":\"ya29", false, "Réponse OAuth incomplète." },
        { "HTTP/1.1 502 Bad Gateway\r\n\r\n<html>down</html>", false, "Réponse OAuth invalide." },
        { "", false, "Réponse OAuth invalide." },
    };
    for (auto const& c : cases) {
        auto const token = access_token_from_answer(c.answer);
        ASSERT_EQ(token.has_value(), c.ok) << c.answer;
        // The ASSERT above makes sure value() is read only on success and error() only on failure.
        EXPECT_EQ(c.ok ? token.value() : token.error().text, c.text) << c.answer;
    }
    // Even without a status line the text reaches the JSON reader, whose own message follows the
    // fixed prefix, so only the prefix is compared.
    auto const unreadable = access_token_from_answer("{\"access_token\": nope}");
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().text.starts_with("Réponse OAuth illisible : ")) << unreadable.error().text;
}

// A browser played by the test: on the opener's call it connects to the redirect URI's port and sends
// what `request` makes of the URL's state, then reads the page until the program closes.
class PlayedBrowser {
public:
    using RequestFor = std::function<std::string(std::string const& state)>;

    // The request maker gets the state read from the sign-in URL, so a case can echo it, alter it
    // or ignore it.
    explicit PlayedBrowser(RequestFor request)
        : m_request(std::move(request))
    {
    }
    // Joining here stops a still-joinable std::thread from calling std::terminate when a test ends
    // without calling page().
    ~PlayedBrowser()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // The opener captures this, so the PlayedBrowser must outlive the sign-in that calls it. It
    // records the URL, takes the callback port and state from it, and starts the visit on a thread
    // so the opener returns at once and the sign-in can go on to accept the connection.
    BrowserOpener opener()
    {
        return [this](std::string const& url) {
            m_url = url;
            std::smatch found;
            // The state must be followed by '&', which holds because code_challenge comes after
            // it; if the URL does not match, the test fails and no thread starts.
            ASSERT_TRUE(std::regex_search(url, found, std::regex(R"(redirect_uri=http://127\.0\.0\.1:(\d+)/callback&.*&state=([A-Za-z0-9_-]+)&)")));
            auto const port = static_cast<std::uint16_t>(std::stoi(found[1]));
            auto const request = m_request(found[2]);
            // port and request are captured by value because the opener's locals die when it
            // returns; m_page is written only by this thread and read only after page() joins it.
            m_thread = std::thread([this, port, request] { m_page = visit(port, request); });
        };
    }

    std::string url() const { return m_url; }
    // Blocks until the visit ends, that is, until the program closes the connection or the
    // 30-second receive limit runs out.
    std::string page()
    {
        m_thread.join();
        return m_page;
    }

private:
    static std::string visit(std::uint16_t port, std::string const& request)
    {
        vone::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Without this limit, a program that kept the connection open would block recv and the
        // test forever; after 30 s recv fails and the read loop ends.
        timeval limit { 30, 0 };
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return "(no connection)";
        // An empty request sends nothing, which is how the "silence" case connects and stays
        // quiet; MSG_NOSIGNAL makes a send on a connection the program already closed return an
        // error instead of raising SIGPIPE.
        if (!request.empty())
            (void)::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL);
        std::string page;
        char buffer[4096];
        // Reads until recv returns 0 when the program closes the connection, or -1 on error or
        // timeout; whatever arrived by then is the page.
        for (ssize_t got; (got = ::recv(socket.get(), buffer, sizeof buffer, 0)) > 0;)
            page.append(buffer, static_cast<std::size_t>(got));
        return page;
    }

    RequestFor m_request;
    std::thread m_thread;
    std::string m_url;
    std::string m_page;
};

// Builds a minimal HTTP/1.1 GET for /callback with the given query, a Host header, and the blank
// line that ends the head.
std::string callback(std::string const& query) { return "GET /callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

class OAuthSignInTest : public vone::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        std::filesystem::create_directories(root() / "peer");
        m_peer = std::make_unique<vone::test::HttpsPeer>(root() / "peer");
    }
    void TearDown() override
    {
        // The peer is destroyed before TempHome tears down, so it stops while its folder under
        // root() still exists.
        m_peer.reset();
        TempHome::TearDown();
    }

    // The token endpoint: the peer on "localhost", its certificate issued by the test authority.
    void start_token_endpoint(std::string const& answer)
    {
        // The canned answer is stored under the name "token" and the peer serves that name, which
        // is why the exchange arrives as "POST /token".
        m_peer->write_reply("token", answer);
        ASSERT_NO_FATAL_FAILURE(m_peer->start({ "token" }));
    }

    // Starts from the gmail endpoints and moves only the token host, to "localhost", the name the
    // test authority's certificate was issued for. The port comes from VONE_TEST_HTTPS_PORT when
    // it is set and otherwise stays 443. The authorize host is left alone because the played
    // browser only reads the URL.
    OAuthSignIn sign_in(PlayedBrowser& browser) const
    {
        OAuthSignIn result { .endpoints = oauth_endpoints_for("gmail"), .open_browser = browser.opener() };
        result.endpoints.token_host = "localhost";
        if (char const* port = std::getenv("VONE_TEST_HTTPS_PORT"))
            result.endpoints.token_port = static_cast<std::uint16_t>(std::stoi(port));
        return result;
    }

    std::unique_ptr<vone::test::HttpsPeer> m_peer;
};

// The id and secret are passed with surrounding spaces and a tab, and both the URL and the body
// must show them trimmed; the callback sends state first and adds a scope parameter that must be
// ignored.
TEST_F(OAuthSignInTest, CodeIsExchangedWithTheVerifierOfTheChallengeSentToTheBrowser)
{
    ASSERT_NO_FATAL_FAILURE(start_token_endpoint(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"access_token\":\"ya29.token\",\"refresh_token\":\"r\"}"));
    PlayedBrowser browser([](std::string const& state) { return callback("state=" + state + "&code=4/0AbC&scope=mail"); });
    auto const token = run_oauth_sign_in(sign_in(browser), "  id.apps \t", "  secret ");
    ASSERT_TRUE(token) << token.error().text;
    EXPECT_EQ(token.value(), "ya29.token");
    // page() joins the browser thread, so the page is read only after the program has sent its
    // success page and closed.
    EXPECT_NE(browser.page().find("✅ Autorisation réussie !"), std::string::npos);

    std::smatch url;
    std::string const sent_url = browser.url();
    // The '$' anchor makes code_challenge_method=S256 the end of the URL; group 1 captures the
    // redirect URI the listener chose and group 2 the 43-character challenge.
    ASSERT_TRUE(std::regex_search(sent_url, url, std::regex(R"(client_id=id\.apps&redirect_uri=(http://127\.0\.0\.1:\d+/callback)&.*code_challenge=([A-Za-z0-9_-]{43})&code_challenge_method=S256$)")));
    auto const request = m_peer->request("token");
    EXPECT_TRUE(request.starts_with("POST /token HTTP/1.1\r\nHost: localhost\r\n")) << request;
    std::smatch body;
    // The body is the last part of the request. Group 2 is its redirect URI and group 3 its
    // verifier, which must hash to the challenge the browser saw, so both came from one proof key.
    ASSERT_TRUE(std::regex_search(request, body, std::regex(R"(\r\n\r\n(code=4/0AbC&client_id=id\.apps&redirect_uri=(\S+)&grant_type=authorization_code&code_verifier=([A-Za-z0-9_-]+)&client_secret=secret)$)"))) << request;
    EXPECT_EQ(body[2].str(), url[1].str());
    EXPECT_EQ(proof_key_challenge(body[3].str()), url[2].str());
}

// No token endpoint is started in this test, and every case expects the cancel text, both in the
// result and on the page the browser reads.
TEST_F(OAuthSignInTest, CallbacksWithoutAGoodCodeGetTheCancelPageAndNoExchange)
{
    struct Case {
        char const* name;
        std::function<std::string(std::string const&)> request;
    };
    Case const cases[] = {
        { "provider error", [](std::string const& state) { return callback("error=access_denied&state=" + state); } },
        { "empty code", [](std::string const& state) { return callback("code=&state=" + state); } },
        { "wrong state", [](std::string const& state) { return callback("code=stolen&state=" + state + "x"); } },
        { "no state", [](std::string const&) { return callback("code=stolen"); } },
        { "silence", [](std::string const&) { return std::string(); } },
    };
    for (auto const& c : cases) {
        PlayedBrowser browser(c.request);
        auto settings = sign_in(browser);
        // Shortened to one second so the "silence" case, whose browser connects and sends nothing,
        // ends quickly.
        settings.request_wait = std::chrono::seconds(1);
        auto const token = run_oauth_sign_in(settings, "id", "");
        ASSERT_FALSE(token) << c.name;
        EXPECT_EQ(token.error().text, "Autorisation refusée ou annulée dans le navigateur.") << c.name;
        EXPECT_NE(browser.page().find("❌ Autorisation annulée"), std::string::npos) << c.name;
    }
}

// A client id made only of a space, a tab and a no-break space counts as empty and stops the run
// before the browser is opened.
TEST_F(OAuthSignInTest, FailuresBeforeAndAfterTheBrowserHaveTheirTexts)
{
    bool opened = false;
    OAuthSignIn never { .endpoints = oauth_endpoints_for("outlook"), .open_browser = [&](std::string const&) { opened = true; } };
    auto const no_id = run_oauth_sign_in(never, " \t\u00a0", "");
    ASSERT_FALSE(no_id);
    EXPECT_EQ(no_id.error().text, "CLIENT_ID_REQUIRED");
    EXPECT_FALSE(opened);

    // With nobody calling back, the sign-in gives up after 200 ms; the text carries the system
    // message for ETIMEDOUT, which is error 110 on Linux.
    never.browser_wait = std::chrono::milliseconds(200);
    auto const late = run_oauth_sign_in(never, "id", "");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text, "Délai d’attente dépassé : Connection timed out (os error 110)");
    EXPECT_TRUE(opened);

    // The token endpoint's certificate is checked even on loopback: with nothing trusted, no token.
    ASSERT_NO_FATAL_FAILURE(start_token_endpoint("HTTP/1.1 200 OK\r\n\r\n{\"access_token\":\"leaked\"}"));
    ::setenv("SSL_CERT_FILE", (root() / "nothing.pem").c_str(), 1);
    // SSL_CERT_FILE now names nothing.pem, so nothing is trusted; this browser returns a good code
    // and state, so the run reaches the exchange and fails at certificate verification.
    PlayedBrowser browser([](std::string const& state) { return callback("code=c&state=" + state); });
    auto const untrusted = run_oauth_sign_in(sign_in(browser), "id", "");
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().text.find("certificate verify failed"), std::string::npos) << untrusted.error().text;
}

} // namespace
