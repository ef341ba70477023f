// The pure parts of the font download: the query value of a family and the choice of files in a
// stylesheet, including the URLs a stylesheet must not make us fetch.
#include "documents/font_download.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using vone::docs::font_query_value;
using vone::docs::parse_font_stylesheet;

namespace {

// This is the only host whose https URLs the parser may choose.
constexpr std::string_view FILE_HOST = "fontfiles.velmarix.fr";

// The choices of a stylesheet as one comparable text: "slot=path" or "slot=-" per claimed slot.
std::string choices_of(std::string_view stylesheet)
{
    std::string text;
    // Slots appear in the order they were first claimed. The path is the part of the URL after the
    // host, or "-" when the claiming block had no acceptable URL.
    for (auto const& choice : parse_font_stylesheet(stylesheet, FILE_HOST)) {
        if (!text.empty())
            text += " ";
        text += std::string(choice.slot) + "=" + choice.path.value_or("-");
    }
    return text;
}

} // namespace

// Surrounding white space, including the no-break space, is trimmed. Inner spaces become "+", and
// only ASCII letters, digits, "_" and "-" are kept. So "Crème" gives "Crme", and an inner tab is
// dropped rather than turned into "+".
TEST(FontQueryValue, KeepsOnlyWhatThePathMayHold)
{
    struct Case {
        std::string_view family, expected;
    };
    Case const cases[] = {
        { "Open Sans", "Open+Sans" },
        { "Source Sans 3", "Source+Sans+3" },
        { "Crème Brûlée", "Crme+Brle" },
        { " \t Roboto\u00a0\n", "Roboto" },
        { "Noto_Sans-Mono", "Noto_Sans-Mono" },
        { "A&b=c/d?e#f%20", "Abcdef20" },
        { "Tab\there", "Tabhere" },
        { "'''", "" },
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(font_query_value(c.family), c.expected);
    }
}

// There are three slots, 400, 700 and 400i, and each is claimed by the first @font-face block that
// matches it. Any italic claims 400i whatever its weight, and text before the first rule is
// ignored. Properties are recognised only as "name: value" with exactly one space after the colon,
// so the unspaced rule falls back to normal 400 and claims "400".
TEST(ParseFontStylesheet, ChoosesOneFilePerSlot)
{
    struct Case {
        std::string_view name, stylesheet, expected;
    };
    Case const cases[] = {
        { "three faces in any order",
            "/* latin */ url(https://fontfiles.velmarix.fr/ignored-before-first-rule)\n"
            "@font-face { font-style: italic; font-weight: 400; src: url(https://fontfiles.velmarix.fr/i.ttf) format('truetype'); }\n"
            "@font-face { font-style: normal; font-weight: 700; src: url(https://fontfiles.velmarix.fr/b.ttf); }\n"
            "@font-face { font-style: normal; font-weight: 400; src: url(https://fontfiles.velmarix.fr/r.ttf); }\n",
            "400i=/i.ttf 700=/b.ttf 400=/r.ttf" },
        { "bold italic claims the italic slot, the later plain italic is ignored",
            "@font-face { font-style: italic; font-weight: 700; src: url(https://fontfiles.velmarix.fr/bi); }"
            "@font-face { font-style: italic; font-weight: 400; src: url(https://fontfiles.velmarix.fr/i); }",
            "400i=/bi" },
        { "weight 600 stands in for bold when there is no 700",
            "@font-face { font-style: normal; font-weight: 400; src: url(https://fontfiles.velmarix.fr/r); }"
            "@font-face { font-style: normal; font-weight: 600; src: url(https://fontfiles.velmarix.fr/sb); }",
            "400=/r 700=/sb" },
        { "the first block of a slot keeps it even without a usable file",
            "@font-face { font-weight: 400; src: local('x'); }"
            "@font-face { font-weight: 400; src: url(https://fontfiles.velmarix.fr/second); }",
            "400=-" },
        { "no closing parenthesis",
            "@font-face { font-weight: 400; src: url(https://fontfiles.velmarix.fr/r.ttf",
            "400=-" },
        { "spacing other than one blank after the colon is not recognised",
            "@font-face { font-style:italic; font-weight:700; src: url(https://fontfiles.velmarix.fr/x); }",
            "400=/x" },
        { "no rules at all", "body { color: red }", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choices_of(c.stylesheet), c.expected);
    }
}

// A stylesheet comes from the network: it must not choose another host, a plain connection, or a
// host whose name merely begins like ours. The first acceptable URL of a block is used.
TEST(ParseFontStylesheet, TakesOnlyHttpsUrlsOfTheFileHost)
{
    struct Case {
        std::string_view url, expected;
    };
    Case const cases[] = {
        { "url(https://other.example/r.ttf)", "400=-" },
        { "url(http://fontfiles.velmarix.fr/r.ttf)", "400=-" },
        { "url(https://fontfiles.velmarix.fr.other.example/r.ttf)", "400=-" },
        { "url(https://fontfiles.velmarix.fr:8443/r.ttf)", "400=-" },
        { "url(https://user@fontfiles.velmarix.fr/r.ttf)", "400=-" },
        { "url('https://fontfiles.velmarix.fr/r.ttf')", "400=-" },
        { "url(https://FONTFILES.velmarix.fr/r.ttf)", "400=-" },
        { "url(https://other.example/x) url(https://fontfiles.velmarix.fr/r.ttf)", "400=/r.ttf" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        // Every case wraps its URL in the same normal 400 block, so a refusal shows as "400=-".
        EXPECT_EQ(choices_of("@font-face { font-weight: 400; src: " + std::string(c.url) + "; }"), c.expected);
    }
}
