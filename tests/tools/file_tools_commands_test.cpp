// The file-tool and desktop commands called through the command runner, as a page calls them.
#include "core/command_runner.h"
#include "core/test_env.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace vone::tools {
namespace {

using nlohmann::json;

// Each helper runs the command runner with the command name and its arguments as JSON text, and
// reads its single line of output.
class FileToolsCommands : public test::TempHome {
protected:
    // The runner's one line of output: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
    static json invoke(std::string const& name, json const& args = json::object())
    {
        // Parsing with exceptions turned off: output that is not JSON gives a discarded value here
        // instead of throwing inside the helper.
        return json::parse(invoke_raw(name, args), nullptr, false);
    }

    static std::string invoke_raw(std::string const& name, json const& args = json::object())
    {
        return test::run_runner({ name, args.dump() }).output;
    }

    // A reply with no "ok" key counts as a failure, because the default is false; a reply with no
    // "value" key gives JSON null.
    static json value_of(json const& reply)
    {
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        return reply.value("value", json());
    }

    // Here the default for "ok" is true, so a reply missing the key is reported as not being an
    // error; a missing "error" key gives an empty string.
    static std::string error_of(json const& reply)
    {
        EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
        return reply.value("error", "");
    }
};

// "aGVsbG8h" decodes to the six bytes "hello!"; the two missing parent folders are created, and
// the saved file becomes the first entry of the recents.
TEST_F(FileToolsCommands, WriteBase64SavesTheFileAndRecordsIt)
{
    auto const file = root() / "nouveau" / "dossier" / "salut.txt";
    // A successful write replies with a null value.
    EXPECT_EQ(value_of(invoke("fs_write_base64", { { "filePath", file.string() }, { "base64Data", "aGVsbG8h" } })),
        nullptr);
    EXPECT_EQ(read_file(file), "hello!");
    auto const recents = value_of(invoke("fs_get_recents"));
    ASSERT_FALSE(recents.empty());
    EXPECT_EQ(recents[0]["path"], file.string());
    EXPECT_EQ(recents[0]["name"], "salut.txt");
    EXPECT_EQ(recents[0]["size"], 6);

    // An empty base64 string is accepted and makes an empty file. It is then listed first in the
    // recents with size 0, which shows the newest save comes first.
    auto const empty = root() / "vide.bin";
    EXPECT_EQ(value_of(invoke("fs_write_base64", { { "filePath", empty.string() }, { "base64Data", "" } })), nullptr);
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(value_of(invoke("fs_get_recents"))[0]["size"], 0);
}

// Only strict base64 is taken. ':' (byte 58) at offset 4 ends the "data" prefix, and "aGVsbG8" has
// 7 symbols with no padding. A newline (byte 10) is refused. Nine symbols are not a multiple of
// four. In "aGVsbG9=" the '9' (byte 57) has low bits set that a single '=' would drop, so it is
// not the canonical encoding.
TEST_F(FileToolsCommands, WriteBase64RefusesWhatIsNotStrictBase64)
{
    struct Case {
        char const* data;
        char const* error;
    };
    Case const cases[] = {
        { "data:image/png;base64,aGVsbG8h", "Invalid symbol 58, offset 4." },
        { "aGVsbG8", "Invalid padding" },
        { "aGVs\nbG8h", "Invalid symbol 10, offset 4." },
        { "aGVsbG8hZ", "Invalid input length: 9" },
        { "aGVsbG9=", "Invalid last symbol 57, offset 6." },
    };
    // The existing contents must survive every refused call unchanged.
    auto const file = root() / "image.png";
    write_file(file, "ancien");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(error_of(invoke("fs_write_base64", { { "filePath", file.string() }, { "base64Data", c.data } })),
            c.error);
    }
    EXPECT_EQ(read_file(file), "ancien");
    // A refused write records nothing, so the recents stay an empty array.
    EXPECT_EQ(value_of(invoke("fs_get_recents")), json::array());
}

// The parent of the target is a regular file, so the write fails with error 20 (not a directory),
// and the message names the full target path.
TEST_F(FileToolsCommands, WriteBase64IntoAFileInPlaceOfAFolder)
{
    write_file(root() / "bloc", "un fichier");
    auto const target = root() / "bloc" / "dedans.txt";
    EXPECT_EQ(error_of(invoke("fs_write_base64", { { "filePath", target.string() }, { "base64Data", "aGVsbG8h" } })),
        "Écriture impossible dans " + target.string() + " : Not a directory (os error 20)");
    EXPECT_EQ(value_of(invoke("fs_get_recents")), json::array());
}

// The requested name b.png does not exist, but B.PNG is matched to it, giving index 1. The files
// are ordered a.jpg before B.PNG, which byte order would reverse, and the extension is reported in
// lower case.
TEST_F(FileToolsCommands, SiblingListingsAsReplies)
{
    auto const photos = root() / "photos";
    write_file(photos / "B.PNG", "12345");
    write_file(photos / "a.jpg", "1");
    // Raw text, so that the key order of the records is checked too.
    auto const listing = invoke_raw("fs_list_siblings", { { "filePath", (photos / "b.png").string() } });
    // The runner's line ends with a newline, and the keys come in the order dir, files, index and,
    // for each file, path, name, ext, size.
    EXPECT_EQ(listing,
        R"({"ok":true,"value":{"dir":")" + photos.string() + R"(","files":[)" + R"({"path":")"
            + (photos / "a.jpg").string() + R"(","name":"a.jpg","ext":"jpg","size":1},)" + R"({"path":")"
            + (photos / "B.PNG").string() + R"(","name":"B.PNG","ext":"png","size":5}],"index":1}})" + "\n");

    // For "/" there is no folder to list: the reply has an empty dir, no files or subtitles, and
    // index -1.
    auto const media = value_of(invoke("fs_list_sibling_media", { { "filePath", "/" } }));
    EXPECT_EQ(media, json::parse(R"({"dir":"","files":[],"index":-1,"subtitles":[]})"));
}

// An operation may be an object (an extra key is ignored) or a two-element [from, to] array. The
// first fails because b.txt exists. The second renames a file to itself, so it is skipped and
// counted as ok, with a null error.
TEST_F(FileToolsCommands, RenameOperationsAsObjectsOrPairs)
{
    write_file(root() / "a.txt", "a");
    write_file(root() / "b.txt", "b");
    auto const a = (root() / "a.txt").string();
    auto const b = (root() / "b.txt").string();
    EXPECT_EQ(invoke_raw("fs_execute_rename",
                  { { "operations", json::array({ { { "from", a }, { "to", b }, { "extra", 1 } }, json::array({ a, a }) }) } }),
        R"({"ok":true,"value":[{"ok":false,"skipped":false,"error":"Un fichier porte déjà ce nom"},)"
        R"({"ok":true,"skipped":true,"error":null}]})" "\n");

    // One bad element rejects the call before anything is renamed.
    auto const c = (root() / "c.txt").string();
    // The second element lacks "to", so argument parsing rejects the whole call, and the first
    // rename, a to c, never runs.
    EXPECT_EQ(error_of(invoke("fs_execute_rename",
                  { { "operations", json::array({ { { "from", a }, { "to", c } }, { { "from", b } } }) } })),
        "invalid args `operations` for command `fs_execute_rename`: missing field `to`");
    EXPECT_TRUE(std::filesystem::exists(a));
}

// Setting the variable makes the opener write each folder it is given as a line in the log file
// instead of opening it.
TEST_F(FileToolsCommands, FoldersHandedToTheOpener)
{
    auto const log = root() / "opener.log";
    ::setenv("VONE_FAKE_OPENER_LOG", log.c_str(), 1);
    // These show the expected folder for each input: a file gives its parent folder, "/" stays
    // "/", and a bare name gives an empty folder. "/photos/vacances/" gives "/photos". A folder
    // starting with '-' is given as "./-x", so it cannot be taken for an option.
    std::string const paths[] = { "/photos/vacances/a.jpg", "/", "a.jpg", "/photos/vacances/", "-x/y.png" };
    for (auto const& path : paths)
        EXPECT_EQ(value_of(invoke("sys_show_in_folder", { { "filePath", path } })), true);
    EXPECT_EQ(value_of(invoke("sys_open_appdata")), true);
    // Each opener runs on its own, so the lines may come in any order; wait (bounded) for all six.
    std::vector<std::string> expected = { "/photos/vacances", "/", "", "/photos", "./-x", data_dir().string() };
    std::vector<std::string> lines;
    // Polls at most 300 times, 10 ms apart, which is about three seconds, until six lines are
    // there.
    for (int i = 0; i < 300; ++i) {
        std::istringstream in(read_file(log));
        lines.clear();
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (lines.size() >= expected.size())
            break;
        ::usleep(10000);
    }
    // Both lists are sorted, because the openers may finish in any order.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// The trash is inside the temporary home, under .local/share/Trash/files. A second call on the
// already moved file fails with the trash operation's own text, which names the path.
TEST_F(FileToolsCommands, TrashAndSpaceErrorsAsPagesSeeThem)
{
    write_file(root() / "vieux.txt", "x");
    EXPECT_EQ(value_of(invoke("sys_trash_item", { { "filePath", (root() / "vieux.txt").string() } })), true);
    EXPECT_TRUE(std::filesystem::exists(root() / ".local/share/Trash/files/vieux.txt"));
    EXPECT_EQ(error_of(invoke("sys_trash_item", { { "filePath", (root() / "vieux.txt").string() } })),
        "Error during a `trash` operation: could not access `" + (root() / "vieux.txt").string()
            + "`: No such file or directory (os error 2)");
    // Analysing a missing folder replies with a French message instead of an empty result.
    EXPECT_EQ(error_of(invoke("fs_analyze_space", { { "folderPath", (root() / "absent").string() } })),
        "Le dossier sélectionné n’existe pas.");
}

// The byte 0xE9 on its own is not valid UTF-8, so the name reaches the page with U+FFFD in its
// place; "caf…" sorts before "copie-…".
TEST_F(FileToolsCommands, NamesThatAreNotUtf8ReachThePageWithReplacementCharacters)
{
    auto const dir = root() / "latin1";
    write_file(dir / "caf\xE9.png", "12");
    write_file(dir / "copie-caf\xE9.png", "12");
    auto const listing = value_of(invoke("fs_list_siblings", { { "filePath", (dir / "x.png").string() } }));
    ASSERT_EQ(listing["files"].size(), 2u);
    EXPECT_EQ(listing["files"][0]["name"], "caf\uFFFD.png");

    // Counted, but the replaced path names no file, so the two never form a group.
    auto const report = value_of(invoke("fs_scan_duplicates", { { "folderPath", dir.string() }, { "recursive", false } }));
    // Both files are counted, but hashing the replaced path finds no file, so no group is formed.
    EXPECT_EQ(report["scannedFiles"], 2);
    EXPECT_EQ(report["groups"], json::array());
}

} // namespace
} // namespace vone::tools
