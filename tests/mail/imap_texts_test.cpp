// The pure texts of the IMAP session: quoting, refused-login classification, status counts.
#include "mail/imap_operations.h"
#include "mail/imap_session.h"

#include <gtest/gtest.h>

namespace vone::mail {
namespace {

// imap_escape puts a backslash before each double quote and each backslash and leaves every other
// byte alone, accented letters and "&" included; has_line_break is the separate check that flags
// CR, LF and NUL, while tab and space pass.
TEST(ImapEscape, QuotesAndLineBreaks)
{
    EXPECT_EQ(imap_escape(R"(p"a\ss)"), R"(p\"a\\ss)");
    EXPECT_EQ(imap_escape("Été & co"), "Été & co");
    // The backslash doubles and the quote gains its own backslash, so two input bytes become four:
    // three backslashes, then the quote.
    EXPECT_EQ(imap_escape(R"(\")"), R"(\\\")");
    // The NUL case is built with an explicit length of 3; from a plain literal the string would
    // end at "a" and hold no NUL to detect.
    for (auto const& bad : std::vector<std::string> { "a\rb", "a\nb", std::string("a\0b", 3) })
        EXPECT_TRUE(has_line_break(bad));
    EXPECT_FALSE(has_line_break("tab\tand space"));
}

// As the cases show, a NO reply counts as refused credentials even when it carries
// PRIVACYREQUIRED, while a BAD reply naming PRIVACYREQUIRED or cleartext asks for encryption,
// quoting the error trimmed of its outer spaces; the Gmail wording needs the exact lower-case
// host, and any other error gets the generic sentence with the raw text.
TEST(ImapLoginErrorMessage, ClassifiesRefusals)
{
    std::string const credentials
        = "Identifiant ou mot de passe refusé par le serveur (mail.example.org). Vérifiez vos identifiants dans « "
          "Modifier le compte ».";
    std::string const gmail = "Mot de passe refusé par Gmail. Pour Gmail, vous devez utiliser un « Mot de passe "
                              "d’application » à 16 lettres (créé dans votre Compte Google → Sécurité), et non votre "
                              "mot de passe habituel.";
    struct Case {
        char const* host;
        char const* error;
        std::string expected;
    };
    Case const cases[] = {
        { "mail.example.org", "A0003 NO [AUTHENTICATIONFAILED] Authentication failed.", credentials },
        { "imap.gmail.com", "A0003 NO [AUTHENTICATIONFAILED] Invalid credentials (Failure)", gmail },
        // The host test is case-sensitive.
        { "imap.GMAIL.com", "A0003 NO [AUTHENTICATIONFAILED] x",
            "Identifiant ou mot de passe refusé par le serveur (imap.GMAIL.com). Vérifiez vos identifiants dans « "
            "Modifier le compte »." },
        { "mail.example.org", "no way", credentials },
        { "mail.example.org", "A0003 NO [PRIVACYREQUIRED] Plaintext authentication disallowed", credentials },
        { "mail.example.org", "Bad username or password", credentials },
        { "mail.example.org", " A0003 BAD [PRIVACYREQUIRED] use TLS first ",
            "Le serveur (mail.example.org) exige une connexion chiffrée (SSL/TLS ou STARTTLS) avant "
            "l’authentification : A0003 BAD [PRIVACYREQUIRED] use TLS first" },
        { "mail.example.org", "A0003 BAD Cleartext logins disabled",
            "Le serveur (mail.example.org) exige une connexion chiffrée (SSL/TLS ou STARTTLS) avant "
            "l’authentification : A0003 BAD Cleartext logins disabled" },
        { "mail.example.org", "Resource temporarily unavailable (os error 11)",
            "Authentification impossible sur mail.example.org : Resource temporarily unavailable (os error 11)" },
    };
    // Several cases share a host, so the trace names the error text to tell a failing case apart.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(imap_login_error_message(c.host, c.error), c.expected);
    }
    // The XOAUTH2 message does no classification: it quotes the host and the raw error inside one
    // fixed sentence.
    EXPECT_EQ(xoauth2_error_message("h", "A0002 NO x"),
        "Token Web OAuth2 refusé ou expiré par h (A0002 NO x). Générez un nouveau token puis réessayez.");
}

// parse_status_counts finds each of the three words anywhere in any of the texts, in any letter
// case, and reads the token after it as an unsigned 32-bit number; a later readable value replaces
// an earlier one, an unreadable one is skipped, and a count never found stays 0.
TEST(ParseStatusCounts, WordsAnywhereLaterWins)
{
    struct Case {
        char const* name;
        std::vector<std::string> texts;
        std::uint32_t messages, unseen, uidnext;
    };
    // Worked case: 4294967296 is one more than the largest 32-bit value, so MESSAGES stays 0; "+7"
    // reads as 7; "1a" is rejected whole, leaving UIDNEXT at 0. A non-breaking space also counts
    // as a separator between a word and its number.
    Case const cases[] = {
        { "usual", { "* STATUS INBOX (MESSAGES 12 UNSEEN 3 UIDNEXT 40)" }, 12, 3, 40 },
        { "any order, lower case, quoted name with blanks",
            { R"x(* status "Mes dossiers (vieux)" (uidnext 9 unseen 1 messages 5))x" }, 5, 1, 9 },
        { "only MESSAGES", { "* STATUS X (MESSAGES 4)" }, 4, 0, 0 },
        { "too large for 32 bits, a sign, junk", { "* STATUS X (MESSAGES 4294967296 UNSEEN +7 UIDNEXT 1a)" }, 0, 7, 0 },
        { "a later item replaces an earlier one", { "* STATUS X (MESSAGES 1)", "* OK MESSAGES 2" }, 2, 0, 0 },
        { "an unreadable later value keeps the earlier", { "* STATUS X (UIDNEXT 8)", "UIDNEXT none" }, 0, 0, 8 },
        { "a word at the very end has no value", { "MESSAGES" }, 0, 0, 0 },
        { "non-breaking space separates", { "MESSAGES\u00A06" }, 6, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const status = parse_status_counts(c.texts);
        EXPECT_EQ(status.messages, c.messages);
        EXPECT_EQ(status.unseen, c.unseen);
        EXPECT_EQ(status.uidnext, c.uidnext);
    }
}

} // namespace
} // namespace vone::mail
