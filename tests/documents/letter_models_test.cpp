// The letter-model catalogue: the checks of one answer, and the fetch through the command runner
// against a real TLS server on loopback standing in for both hosts of the companion service.
#include "documents/letter_models.h"

#include "core/command_runner.h"
#include "core/test_env.h"
#include "peers/https_peer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

using vone::docs::check_letter_model_catalogue;

namespace {

using Json = nlohmann::json;

// A one-model catalogue that every check below must pass through unchanged; the fetch tests also
// expect it back byte for byte, both in the command's reply and in the cache.
std::string const CATALOGUE = R"({"version": "1.0", "total": 1, "models": [{"id": "mise-en-demeure"}]})";

// Flattens a check result into one comparable text: an error becomes "error: " plus its text, an
// empty optional becomes "no models", and otherwise the accepted body itself. Each table case is
// then a single string comparison.
std::string outcome(vone::Result<std::optional<std::string>> const& result)
{
    if (!result)
        return "error: " + result.error().text;
    return result.value() ? *result.value() : "no models";
}

// Runs one command with an empty argument object and parses its reply line without exceptions. A
// line that is not JSON gives a discarded value, which compares unequal to any expected object, so
// the check fails instead of the test aborting.
Json invoke(std::string const& command)
{
    return Json::parse(vone::test::run_runner({ command, "{}" }).line, nullptr, false);
}

// Each test gets a temporary home and a peer folder. The HTTPS peer reads its canned replies from
// that folder and records there the requests it received; it answers as both the "api" and the
// "site" host.
class LetterModels : public vone::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        std::filesystem::create_directories(root() / "peer");
        m_peer = std::make_unique<vone::test::HttpsPeer>(root() / "peer");
    }

    void TearDown() override
    {
        // The peer is released before the temporary home is torn down, because its folder lives
        // inside that home.
        m_peer.reset();
        TempHome::TearDown();
    }

    // Where the fetch command keeps the last good catalogue, under the test's data folder.
    std::filesystem::path cache_file() const { return data_dir() / "cache" / "ombrelis-models.json"; }

    std::unique_ptr<vone::test::HttpsPeer> m_peer;
};

} // namespace

TEST(LetterModelCatalogue, KeepsDocumentsWithModelsAndStopsOnMalformedAnswers)
{
    struct Case {
        std::string name, body, expected;
    };
    // Leading byte-order marks are stripped, even two of them, while surrounding blanks stay. A
    // valid document without a non-empty "models" array is not an error but "no models". Parse and
    // encoding failures carry the JSON library's own message after a fixed prefix.
    Case const cases[] = {
        { "as received", CATALOGUE, CATALOGUE },
        { "two byte-order marks removed", "\xEF\xBB\xBF\xEF\xBB\xBF" + CATALOGUE, CATALOGUE },
        { "blanks kept", "\n " + CATALOGUE + "\n", "\n " + CATALOGUE + "\n" },
        { "array", "[]", "no models" },
        { "empty models", R"({"models": []})", "no models" },
        { "models not an array", R"({"models": {"a": 1}})", "no models" },
        { "no models", R"({"total": 0})", "no models" },
        { "HTML page", "<html>erreur</html>",
            "error: Catalogue Ombrelis invalide : parse error at line 1, column 1: syntax error while parsing value - "
            "invalid literal; last read: '<'" },
        { "trailing text", CATALOGUE + " x",
            "error: Catalogue Ombrelis invalide : parse error at line 1, column 71: syntax error while parsing value - "
            "invalid literal; last read: '\"mise-en-demeure\"}]} x'; expected end of input" },
        { "empty", "", "error: Catalogue Ombrelis invalide : parse error at line 1, column 1: syntax error while parsing "
                       "value - unexpected end of input; expected '[', '{', or a literal" },
        { "Latin-1 byte", "{\"models\": [\"caf\xE9\"]}", "error: Encodage JSON invalide : invalid UTF-8 sequence at byte 16" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(check_letter_model_catalogue(c.body)), c.expected);
    }
}

TEST_F(LetterModels, FallsBackToTheSiteHostAndCachesTheCatalogue)
{
    // The first host fails with 502, so the command must move on to the second. That body starts
    // with two byte-order marks; both the reply value and the cache must hold the catalogue with
    // the marks gone.
    m_peer->write_reply("api", "HTTP/1.1 502 Bad Gateway\r\n\r\n");
    m_peer->write_reply("site", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n\xEF\xBB\xBF\xEF\xBB\xBF" + CATALOGUE);
    ASSERT_NO_FATAL_FAILURE(m_peer->start({ "api", "site" }));

    EXPECT_EQ(invoke("docs_fetch_ombrelis_models"), (Json { { "ok", true }, { "value", CATALOGUE } }));
    EXPECT_EQ(read_file(cache_file()), CATALOGUE);
    EXPECT_EQ(invoke("docs_get_cached_ombrelis_models"), (Json { { "ok", true }, { "value", CATALOGUE } }));
    // Both hosts must be asked the same path, with identity encoding and a JSON Accept header.
    for (auto const* name : { "api", "site" }) {
        SCOPED_TRACE(name);
        auto const request = m_peer->request(name);
        EXPECT_TRUE(request.starts_with("GET /api/velmarix-models.json HTTP/1.1\r\n")) << request;
        EXPECT_NE(request.find("\r\nAccept-Encoding: identity\r\nAccept: application/json\r\n"), std::string::npos)
            << request;
    }
}

TEST_F(LetterModels, FailuresReportTheLastHostAndKeepTheOldCache)
{
    // An earlier cache that every failing case below must leave untouched.
    write_file(cache_file(), "ancien");
    struct Case {
        std::string name, api, site, expected;
        bool site_asked;
    };
    // "site_asked" records whether the second host was reached. An empty or failing first answer
    // moves on to the second host. A first answer that does not parse ends the fetch at once, and
    // its parse error is the one reported.
    Case const cases[] = {
        { "no models at either host", "HTTP/1.1 200 OK\r\n\r\n[]", "HTTP/1.1 200 OK\r\n\r\n{\"models\": []}",
            "Aucun modèle reçu depuis Ombrelis", true },
        { "both hosts fail", "HTTP/1.1 500 Internal Server Error\r\n\r\n", "HTTP/1.1 404 Not Found\r\n\r\n",
            "Réponse serveur : HTTP/1.1 404 Not Found (www.ombrelis.example)", true },
        { "an HTML page ends the fetch", "HTTP/1.1 200 OK\r\n\r\n<!doctype html>", "HTTP/1.1 200 OK\r\n\r\n" + CATALOGUE,
            "Catalogue Ombrelis invalide : parse error at line 1, column 1: syntax error while parsing value - "
            "invalid literal; last read: '<'",
            false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh peer folder, so a request recorded by the previous case cannot
        // make "site" look asked.
        std::filesystem::remove_all(root() / "peer");
        std::filesystem::create_directories(root() / "peer");
        m_peer = std::make_unique<vone::test::HttpsPeer>(root() / "peer");
        m_peer->write_reply("api", c.api);
        m_peer->write_reply("site", c.site);
        ASSERT_NO_FATAL_FAILURE(m_peer->start({ "api", "site" }));
        auto const reply = invoke("docs_fetch_ombrelis_models");
        // The defaults make the check fail when "ok" or "error" is missing, instead of throwing.
        EXPECT_EQ(reply.value("ok", true), false);
        EXPECT_EQ(reply.value("error", ""), c.expected);
        EXPECT_EQ(!m_peer->request("site").empty(), c.site_asked);
        EXPECT_EQ(read_file(cache_file()), "ancien");
    }
}
