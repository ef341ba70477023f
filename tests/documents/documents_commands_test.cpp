// The font commands called through the command runner, as a page calls them.
#include "core/command_runner.h"
#include "core/test_env.h"

#include <cstdio>
#include <memory>
#include <string>

namespace vone::docs {
namespace {

// Each test writes its font files under data_dir()/"fonts", the folder that the font commands read
// through the font cache.
class DocumentsCommands : public test::TempHome {
protected:
    // The runner's one line of output: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
    static std::string invoke(std::string const& name)
    {
        // The command gets an empty JSON object as its argument, and only the printed line is
        // kept, with its trailing newline, as the expectations at 33 and 42 show.
        return test::run_runner({ name, "{}" }).output;
    }
};

TEST_F(DocumentsCommands, FontCommandsAnswerAsAPageSeesThem)
{
    // 257 bytes is the smallest file the cache accepts as a font face, so both files load.
    write_file(data_dir() / "fonts" / "inter_400.ttf", std::string(257, 'A'));
    write_file(data_dir() / "fonts" / "cousine_700.ttf", std::string(257, 'A'));

    // Cousine reads "cached":false although its bold file exists, because the catalogue flag looks
    // only at a family's regular _400 file.
    auto const catalogue = invoke("fonts_list_catalog");
    EXPECT_TRUE(catalogue.starts_with(
        R"({"ok":true,"value":[{"name":"Inter","category":"Moderne","hint":"Très lisible pour tous documents","cached":true},)"
        R"({"name":"Carlito","category":"Bureau","hint":"Équivalent libre exact de Calibri","cached":false},)"
        R"({"name":"Arimo","category":"Bureau","hint":"Équivalent libre exact d’Arial","cached":false},)"))
        << catalogue;
    EXPECT_TRUE(catalogue.ends_with(
        R"({"name":"Cousine","category":"Alignée","hint":"Équivalent libre de Courier New","cached":false}]})"
        "\n"))
        << catalogue;

    std::string base64;
    // The 257 'A' bytes encode as 85 groups of "QUFB" (three bytes each), followed by "QUE=" for
    // the last two bytes.
    for (int i = 0; i < 85; ++i)
        base64 += "QUFB";
    base64 += "QUE="; // 257 bytes: 85 groups of three and two more
    // Faces come in catalogue order, Inter before Cousine, and each one's family equals its
    // requestedFamily.
    EXPECT_EQ(invoke("fonts_load_cached"),
        R"({"ok":true,"value":[{"family":"Inter","requestedFamily":"Inter","weight":"400","style":"normal","format":"truetype","data_base64":")"
            + base64 + R"("},{"family":"Cousine","requestedFamily":"Cousine","weight":"700","style":"normal","format":"truetype","data_base64":")"
            + base64 + "\"}]}\n");
}

} // namespace
} // namespace vone::docs
