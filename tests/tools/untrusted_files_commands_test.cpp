// Commands given paths they must not trust, through the command runner as a page calls them: names
// holding NUL, hard links, named pipes and devices, files whose permissions must survive a rewrite,
// and values nested too deep for the store.
#include "core/command_runner.h"
#include "core/test_env.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vone::tools {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A call that must answer promptly: the runner is given ten seconds, where a command stuck on a pipe
// would wait for ever.
struct Answer {
    // This stays false when the runner could not be started or ran past its time limit, so
    // ASSERT_TRUE(answer.finished) turns a hung command into a failure.
    bool finished = false;
    json reply;
};

// Runs the invoke binary with the command and its dumped arguments. It gives a default Answer on
// failure or timeout, and otherwise strips one trailing newline and parses the line without
// exceptions.
Answer call(std::string const& name, json const& args)
{
    auto const run = core::run_captured(VELMARIX_INVOKE, { name, args.dump() }, 10s);
    if (!run || run->timed_out)
        return {};
    auto line = run->standard_output;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return { true, json::parse(line, nullptr, false) };
}

mode_t mode_of(fs::path const& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so the result compares directly with values such as 0600.
    return st.st_mode & 07777;
}

class UntrustedFiles : public test::TempHome { };

TEST_F(UntrustedFiles, PathsHoldingNulNameNoFile)
{
    // The system would read each name only up to the NUL and reach "victim.txt".
    write_file(root() / "victim.txt", "précieux");
    std::string const victim = (root() / "victim.txt").string();
    // This is the victim's full path followed by a NUL and ".bak". A call that stops at the NUL
    // would act on victim.txt itself.
    std::string const cut = victim + std::string(1, '\0') + ".bak";
    struct Case {
        char const* command;
        json args;
        std::string error;
    };
    // Most commands must report the file as missing, which shows that they looked up the whole
    // name and not the part before the NUL.
    std::string const missing = "No such file or directory (os error 2)";
    Case const cases[] = {
        { "fs_shred_file", { { "filePath", cut } }, "Fichier introuvable." },
        { "fs_read_text", { { "filePath", cut } }, missing },
        { "fs_read_direct", { { "filePath", cut } }, missing },
        { "fs_hash_file", { { "filePath", cut } }, missing },
        { "fs_write_base64", { { "filePath", cut }, { "base64Data", "AAAA" } },
            "Écriture impossible dans " + cut + " : " + missing },
        { "fs_encrypt_file", { { "inputPath", victim }, { "outputPath", cut }, { "password", "secret" } },
            "Création impossible : " + missing },
        { "sys_trash_item", { { "filePath", cut } }, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        auto const answer = call(c.command, c.args);
        ASSERT_TRUE(answer.finished);
        EXPECT_EQ(answer.reply["ok"], false) << answer.reply.dump();
        // The trash case has an empty expected error, so only its failure is checked, not its
        // wording.
        if (!c.error.empty()) {
            EXPECT_EQ(answer.reply["error"], c.error);
        }
        // Checked after every command, so any one that touched the real file is caught at its own
        // trace.
        EXPECT_EQ(read_file(root() / "victim.txt"), "précieux");
    }
    // A rename to a name holding NUL would move the file to the name cut short.
    auto const renamed = call("fs_execute_rename",
        { { "operations", json::array({ { { "from", victim }, { "to", (root() / "other.txt").string() + std::string(1, '\0') + "x" } } }) } });
    ASSERT_TRUE(renamed.finished);
    // The rename answers per operation: the top-level call may succeed while the single entry
    // reports ok false.
    EXPECT_EQ(renamed.reply["value"][0]["ok"], false) << renamed.reply.dump();
    EXPECT_EQ(read_file(root() / "victim.txt"), "précieux");
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only config and victim.txt remain, so no file named other.txt or with the cut-short name was
    // created.
    EXPECT_EQ(names, (std::vector<std::string> { "config", "victim.txt" }));
}

TEST_F(UntrustedFiles, HardLinkIntoAnotherFolderIsNotShredded)
{
    // The other name stands in a folder that is not the user's (root's, where the test may make one).
    fs::create_directories(root() / "system");
    write_file(root() / "system" / "passwd", "root:x:0:0");
    ::chown((root() / "system").c_str(), 0, 0);
    ::chmod((root() / "system").c_str(), 0755);
    // The hard link gives mine.txt and system/passwd one shared inode with a link count of two, so
    // overwriting mine.txt would also destroy the other name's content.
    fs::create_hard_link(root() / "system" / "passwd", root() / "mine.txt");

    auto const answer = call("fs_shred_file", { { "filePath", (root() / "mine.txt").string() } });
    ASSERT_TRUE(answer.finished);
    EXPECT_EQ(answer.reply["error"], "Fichier lié ailleurs : suppression sécurisée refusée.");
    EXPECT_EQ(read_file(root() / "system" / "passwd"), "root:x:0:0");
    // Both names still hold the original text, so the refusal came before any byte was
    // overwritten.
    EXPECT_EQ(read_file(root() / "mine.txt"), "root:x:0:0");
}

TEST_F(UntrustedFiles, PipesAndDevicesAnswerAtOnce)
{
    std::string const pipe = (root() / "pipe.mp4").string();
    // A FIFO with no writer would block a plain read open, and /dev/zero below never reaches end
    // of file. Each command must therefore refuse special files instead of waiting.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The subtitle search goes on to the network after the file: a closed loopback port ends it.
    ::setenv("VONE_TEST_HOST_OVERRIDE", "127.0.0.1", 1);
    ::setenv("VONE_TEST_HTTPS_PORT", "9", 1);
    std::string const out = (root() / "out.bin").string();
    for (std::string const& special : { pipe, std::string("/dev/zero") }) {
        SCOPED_TRACE(special);
        std::pair<char const*, json> const calls[] = {
            { "fs_read_text", { { "filePath", special } } },
            { "fs_read_direct", { { "filePath", special } } },
            { "fs_hash_file", { { "filePath", special } } },
            { "fs_encrypt_file", { { "inputPath", special }, { "outputPath", out }, { "password", "secret" } } },
            { "fs_decrypt_file", { { "inputPath", special }, { "outputPath", out }, { "password", "secret" } } },
            { "fs_import_backup", { { "filePath", special } } },
            { "mail_open_eml", { { "filePath", special } } },
            { "media_probe", { { "filePath", special } } },
            { "media_search_subtitles", { { "query", "" }, { "lang", "fr" }, { "videoPath", special } } },
            { "engine_read_docx", { { "filePath", special } } },
            { "engine_read_xlsx", { { "filePath", special } } },
            { "engine_read_pptx", { { "filePath", special } } },
            { "video_extract_peaks", { { "inputPath", special }, { "bins", 10 } } },
            { "video_detect_speech", { { "inputPath", special } } },
            { "video_generate_proxy", { { "inputPath", special } } },
            { "media_transcode_compatible", { { "filePath", special }, { "forceFullVideo", false } } },
            { "video_export_ffmpeg", { { "inputPath", special }, { "outputPath", out }, { "format", "mp4" }, { "width", 64 },
                { "height", 64 }, { "fps", 25 }, { "crf", 30 }, { "durationSec", 1 }, { "cleanupInput", false } } },
        };
        for (auto const& [name, args] : calls) {
            SCOPED_TRACE(name);
            auto const answer = call(name, args);
            ASSERT_TRUE(answer.finished);
            // The export answers ok at the top level and reports its outcome inside value, with
            // the same message as for a missing source.
            if (std::string_view(name) == "video_export_ffmpeg") {
                // The export answers with its finished state, failed as for a missing source.
                EXPECT_EQ(answer.reply["value"]["ok"], false) << answer.reply.dump();
                EXPECT_EQ(answer.reply["value"]["message"], "Échec lors de l’encodage FFmpeg.") << answer.reply.dump();
            } else if (std::string_view(name) == "media_probe" || std::string_view(name) == "media_search_subtitles") {
                // For these two only a well-formed reply is required; success and failure are both
                // accepted, as long as the command answered in time.
                EXPECT_TRUE(answer.reply.contains("ok")) << answer.reply.dump();
            } else {
                EXPECT_EQ(answer.reply["ok"], false) << answer.reply.dump();
            }
        }
    }
    // A document saved onto a named pipe that nothing reads is refused at once instead of waiting.
    auto const saved = call("engine_write_docx", { { "filePath", pipe }, { "blocks", json::array() } });
    ASSERT_TRUE(saved.finished);
    // The expected text carries ENXIO, os error 6, rather than a timeout, so the write failed at
    // open instead of waiting for a reader.
    EXPECT_EQ(saved.reply["error"], "Création .docx impossible : No such device or address (os error 6)") << saved.reply.dump();
    ::unsetenv("VONE_TEST_HOST_OVERRIDE");
    ::unsetenv("VONE_TEST_HTTPS_PORT");
    // No command above left an output file, not even a partial one.
    EXPECT_FALSE(fs::exists(out));
    auto const later = call("store_get", { { "key", "settings" }, { "fallback", nullptr } });
    ASSERT_TRUE(later.finished);
    // A plain command still answers after all the special-file calls, so none of them left shared
    // state broken.
    EXPECT_EQ(later.reply["ok"], true);
}

TEST_F(UntrustedFiles, RewrittenFilesKeepTheirMode)
{
    auto const plain = root() / "plain.txt";
    write_file(plain, "texte");
    auto const sealed = root() / "sealed.voneenc";
    // The sealed file is made first so that the decrypt case below has a valid input under the
    // same password.
    ASSERT_EQ(call("fs_encrypt_file",
                  { { "inputPath", plain.string() }, { "outputPath", sealed.string() }, { "password", "secret" } })
                  .reply["ok"],
        true);

    struct Case {
        char const* command;
        std::function<json(std::string const&)> args;
    };
    Case const cases[] = {
        { "fs_write_base64", [](std::string const& p) { return json { { "filePath", p }, { "base64Data", "aGk=" } }; } },
        { "fs_export_backup", [](std::string const& p) { return json { { "filePath", p } }; } },
        { "fs_encrypt_file",
            [&](std::string const& p) {
                return json { { "inputPath", plain.string() }, { "outputPath", p }, { "password", "secret" } };
            } },
        { "fs_decrypt_file",
            [&](std::string const& p) {
                return json { { "inputPath", sealed.string() }, { "outputPath", p }, { "password", "secret" } };
            } },
    };
    for (auto const& c : cases) {
        // Each command rewrites a file that already exists with mode 0600 and then 0700. Both
        // checks must hold: the content changed, and the mode is exactly the one set before.
        for (mode_t const mode : { mode_t { 0600 }, mode_t { 0700 } }) {
            SCOPED_TRACE(std::string(c.command) + " " + std::to_string(mode));
            auto const target = root() / "target";
            write_file(target, "ancien");
            // The cast works because std::filesystem::perms uses the same bit values as POSIX
            // modes.
            fs::permissions(target, static_cast<fs::perms>(mode));
            auto const answer = call(c.command, c.args(target.string()));
            ASSERT_TRUE(answer.finished);
            EXPECT_EQ(answer.reply["ok"], true) << answer.reply.dump();
            EXPECT_NE(read_file(target), "ancien");
            EXPECT_EQ(mode_of(target), mode);
        }
    }
}

TEST_F(UntrustedFiles, ValuesNestedBeyondTheStoreLimitAreRefused)
{
    // nested(3) gives "[[[]]]": depth opening brackets followed by as many closing ones.
    auto const nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 129 is one level past the limit, and 10,000 checks that a far deeper value is refused with
    // the same message rather than crashing the parser.
    for (std::size_t const depth : { std::size_t { 129 }, std::size_t { 10'000 } }) {
        SCOPED_TRACE(depth);
        auto const run = core::run_captured(VELMARIX_INVOKE,
            { "store_set", R"({"key":"deep","value":)" + nested(depth) + "}" }, 10s);
        ASSERT_TRUE(run && !run->timed_out);
        auto const reply = json::parse(run->standard_output);
        EXPECT_EQ(reply["error"], "invalid args `value` for command `store_set`: nested more than 128 levels deep");
        // No file for the key was written, so the refusal came before anything reached the store.
        EXPECT_FALSE(fs::exists(data_dir() / "deep.json"));
    }
    // 100,000 levels are too long for one argument of the command line: they come on standard input.
    test::RunnerSession session;
    // The "-" argument makes the runner take its JSON arguments from standard input. Closing the
    // input marks their end, so the runner can parse and answer.
    ASSERT_EQ(session.start({ "store_get", "-" }), "");
    ASSERT_TRUE(session.write(R"({"key":"deep","fallback":)" + nested(100'000) + "}"));
    session.close_input();
    auto const line = session.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(json::parse(*line)["error"],
        "invalid args `fallback` for command `store_get`: nested more than 128 levels deep");
    // A negative result would mean a signal ended the runner, so a value of zero or more shows it
    // exited by itself.
    EXPECT_GE(session.wait_exit(), 0); // ended by itself, neither crashed nor killed

    // The deepest value the store reads back is still stored.
    auto const run = core::run_captured(VELMARIX_INVOKE, { "store_set", R"({"key":"deep","value":)" + nested(128) + "}" }, 10s);
    ASSERT_TRUE(run && !run->timed_out);
    EXPECT_EQ(json::parse(run->standard_output)["ok"], true);
    auto const read = core::run_captured(VELMARIX_INVOKE, { "store_get", R"({"key":"deep","fallback":null})" }, 10s);
    ASSERT_TRUE(read && !read->timed_out);
    // A value exactly at the limit is accepted, stored and read back unchanged, bracket for
    // bracket.
    EXPECT_EQ(json::parse(read->standard_output)["value"].dump(), nested(128));
}

} // namespace
} // namespace vone::tools
