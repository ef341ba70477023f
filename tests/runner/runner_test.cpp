// The command runner, called as a separate process the way integration tests and developers use it.
#include "core/command_runner.h"
#include "core/command_table.h"
#include "core/test_env.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// What one run of the runner gave: its exit status, its output parsed as JSON, and the raw output
// for checks on exact bytes. The parse runs without exceptions, so output that is not JSON becomes
// a discarded value and comparisons against it simply fail.
struct Outcome {
    int status = -1;
    json line;
    std::string text;
};

// A media probe that lasts until the test lets it go, whatever the machine's speed: the probed file
// is an empty regular file, and a stand-in ffmpeg in the data folder's "bin" (where the program looks
// for one first) waits on a named pipe beside it before it ends.
class HeldProbe {
public:
    // The empty file, the script and the pipe are made in that order. The script answers
    // "-version" with success at once without touching the pipe. For any other call it blocks in
    // cat until a writer opens the pipe and closes it again.
    HeldProbe(std::filesystem::path path, std::filesystem::path const& bin)
        : m_path(std::move(path))
        , m_pipe(bin / "held.pipe")
    {
        std::filesystem::create_directories(bin);
        // Opening and flushing the stream leaves an empty regular file at the probed path.
        std::ofstream(m_path).flush();
        std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\nexec cat \"$(dirname \"$0\")/held.pipe\" > /dev/null\n";
        // owner_all replaces every permission bit, so the owner can read, write and run the
        // script.
        std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
        // A failure to make the pipe is reported, but construction carries on.
        EXPECT_EQ(::mkfifo(m_pipe.c_str(), 0600), 0);
    }

    // One newline-ended batch request asking for a probe of the held file under the given id.
    std::string request(int id) const
    {
        return json { { "id", id }, { "cmd", "media_probe" }, { "args", { { "filePath", m_path.string() } } } }.dump()
            + "\n";
    }

    // Once the stand-in holds the pipe open, opens it for writing and closes it at once: it reads an
    // empty input and the probe ends. False when it never opened it.
    bool release() const
    {
        // Up to 2000 tries 10 ms apart, about twenty seconds, for the script to reach its cat.
        for (int attempt = 0; attempt < 2000; ++attempt) {
            // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO while no reader has it
            // open. That is how the loop tells whether cat has started yet.
            int const fd = ::open(m_pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            // Any error other than "no reader yet" means the pipe cannot be opened, so waiting
            // longer would not help.
            if (errno != ENXIO)
                return false;
            ::poll(nullptr, 0, 10);
        }
        return false;
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_pipe;
};

// A missing line fails the test and yields a null json. Text that is not JSON yields a discarded
// value, so later checks fail instead of throwing.
json reply_of(std::optional<std::string> const& line)
{
    EXPECT_TRUE(line) << "no reply line";
    return line ? json::parse(*line, nullptr, false) : json();
}

} // namespace

class Runner : public vone::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // No real program is ever opened: a fake opener records its arguments.
        write_file(root() / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HOME/opened.txt\"\n");
        // Without the execute bit the script could not be run. PATH is then set so that root's bin
        // is searched before /usr/bin and /bin, which lets the fake opener shadow any real one.
        std::filesystem::permissions(root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        ::setenv("PATH", ((root() / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }

    // Runs the runner once and keeps the whole output both parsed and raw. A single reply is one
    // JSON line, which parse accepts together with its trailing newline.
    Outcome invoke(std::vector<std::string> const& args)
    {
        auto const run = vone::test::run_runner(args);
        return Outcome { run.exit_status, json::parse(run.output, nullptr, false), run.output };
    }
};

// Output of --list, one command name per line.
std::string list_commands() { return vone::test::run_runner({ "--list" }).output; }

TEST_F(Runner, ListsTheCommandsWithBodies)
{
    auto const out = list_commands();
    // Each name is searched with its line end, so a name cannot be matched by the start of a
    // longer one.
    for (auto const* name : { "store_get\n", "store_set\n", "sys_take_startup_file\n", "fs_read_direct\n", "fs_get_recents\n",
             "fs_read_text\n", "docs_get_cached_ombrelis_models\n", "sys_register_defaults\n", "sys_open_defaults_settings\n",
             "sys_supported_extensions\n" })
        EXPECT_NE(out.find(name), std::string::npos) << name;
}

TEST_F(Runner, CoreCommandsAnswerAsAPageSeesThem)
{
    write_file(root() / "abc.txt", "abc");
    // A cache file holding only blanks makes the cached-models command answer null rather than
    // fail.
    write_file(data_dir() / "cache" / "ombrelis-models.json", "   ");
    std::string const abc = (root() / "abc.txt").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        json line;
    };
    // The cases run in order in the same home, so each store_get sees what the store_set before it
    // saved. Replies are compared as JSON, so the key order in the output does not matter here. A
    // key with "../" reads back as its fallback but is refused on saving. The trailing blank in
    // "sys_info " is kept and echoed in the error.
    Case const cases[] = {
        { { "store_set", R"({"key":"notes","value":{"b":1,"a":{"d":1,"c":2}}})" }, 0, { { "ok", true }, { "value", true } } },
        { { "store_get", R"({"key":"notes","fallback":[]})" }, 0, json::parse(R"({"ok":true,"value":{"a":{"c":2,"d":1},"b":1}})") },
        { { "store_get", R"({"key":"missing","fallback":null})" }, 0, json::parse(R"({"ok":true,"value":null})") },
        { { "store_get", R"({"key":"../x","fallback":"f"})" }, 0, json::parse(R"({"ok":true,"value":"f"})") },
        { { "store_set", R"({"key":"../x","value":1})" }, 1, { { "ok", false }, { "error", "Clé de stockage invalide : ../x" } } },
        { { "store_get", R"({"key":"k"})" }, 1,
            { { "ok", false },
                { "error", "invalid args `fallback` for command `store_get`: command store_get missing required key fallback" } } },
        { { "fs_read_direct", json { { "filePath", abc } }.dump() }, 0,
            { { "ok", true }, { "value", { { "path", abc }, { "name", "abc.txt" }, { "size", 3 }, { "base64", "YWJj" } } } } },
        { { "fs_read_text", json { { "filePath", abc } }.dump() }, 0, { { "ok", true }, { "value", "abc" } } },
        { { "docs_get_cached_ombrelis_models" }, 0, { { "ok", true }, { "value", nullptr } } },
        { { "sys_take_startup_file" }, 0, { { "ok", true }, { "value", nullptr } } },
        { { "sys_open_defaults_settings" }, 0, { { "ok", true }, { "value", true } } },
        { { "sys_info " }, 1, { { "ok", false }, { "error", "Command sys_info  not found" } } },
        { { "vault_list" }, 0, json::parse(R"({"ok":true,"value":[]})") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto const outcome = invoke(c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.line, c.line);
    }

    // After the reads above, the recents list holds the one file once, as an object of exactly
    // four fields.
    auto const recents = invoke({ "fs_get_recents" });
    ASSERT_EQ(recents.line["value"].size(), 1u);
    EXPECT_EQ(recents.line["value"][0]["path"], abc);
    EXPECT_EQ(recents.line["value"][0].size(), 4u);

    // Checked on the raw text because the order of the table and its exact bytes, including
    // non-ASCII descriptions, are what is tested.
    auto const table = invoke({ "sys_supported_extensions" }).text;
    EXPECT_TRUE(table.starts_with(R"({"ok":true,"value":[{"ext":".pdf","cat":"pdf","desc":"Document PDF — Velmarix Suite"},)"));
    EXPECT_TRUE(table.ends_with(R"({"ext":".voneenc","cat":"vault","desc":"Fichier Protégé — Velmarix Suite"}]})" "\n"));
    EXPECT_EQ(json::parse(table)["value"].size(), 39u);

    // registeredCount matches the 39 entries of the extension table, and exePath ends with the
    // runner's own name.
    auto const report = invoke({ "sys_register_defaults" }).line["value"];
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["registeredCount"], 39);
    EXPECT_TRUE(report["exePath"].get<std::string>().ends_with("velmarix-invoke"));
}

// For every listed command whose first argument is required, an empty object must give status 1
// and an error naming that key. The loop relies on every name printed by --list being found in
// COMMANDS.
TEST_F(Runner, EveryBoundCommandRefusesEmptyArgumentsNamingItsFirstArgument)
{
    std::istringstream names(list_commands());
    std::string name;
    while (std::getline(names, name)) {
        auto const& spec = vone::core::COMMANDS[*vone::core::find_command(name)];
        // Commands with no arguments, or with an optional first one, accept {} and are skipped.
        if (spec.args().empty() || spec.args()[0].optional)
            continue;
        std::string const key(spec.args()[0].key);
        auto const outcome = invoke({ name, "{}" });
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.line["error"], "invalid args `" + key + "` for command `" + name + "`: command " + name
                + " missing required key " + key);
    }
}

// The flag placed before the path does not stop the path from becoming the startup file. The reply
// carries its name and the written contents in base64.
TEST_F(Runner, StartupArgumentsFillTheStartupFile)
{
    write_file(root() / "a.ics", "BEGIN:VCALENDAR");
    auto const outcome = invoke({ "sys_take_startup_file", "{}", "--startup-args", "-v", (root() / "a.ics").string() });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.line["value"]["name"], "a.ics");
    EXPECT_EQ(outcome.line["value"]["base64"], "QkVHSU46VkNBTEVOREFS");
}

// Five MiB is more than one command-line argument may hold on Linux. "-" makes the runner read its
// JSON arguments from standard input instead.
TEST_F(Runner, ArgumentsOfAnySizeComeThroughStandardInput)
{
    std::string const value(5 * 1024 * 1024, 'v');
    vone::test::RunnerSession set;
    // start gives an empty text when the process started and an error text otherwise.
    ASSERT_EQ(set.start({ "store_set", "-" }), "");
    ASSERT_TRUE(set.write(json { { "key", "big" }, { "value", { { "text", value } } } }.dump()));
    // The arguments are read up to the end of input, so input is closed before the reply is read.
    set.close_input();
    EXPECT_EQ(set.read_line(), R"({"ok":true,"value":true})");
    EXPECT_EQ(set.wait_exit(), 0);

    auto const back = invoke({ "store_get", R"({"key":"big","fallback":null})" });
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.line["value"]["text"], value);

    // Input that is not JSON is refused before anything runs.
    vone::test::RunnerSession broken;
    ASSERT_EQ(broken.start({ "store_set", "-" }), "");
    ASSERT_TRUE(broken.write(R"({"key":"big","value":)"));
    // Status 2 marks input that could not be parsed, distinct from status 1 for a command that
    // failed. The value stored before is still intact afterwards.
    EXPECT_EQ(broken.wait_exit(), 2);
    EXPECT_EQ(invoke({ "store_get", R"({"key":"big","fallback":null})" }).line["value"]["text"], value);
}

TEST_F(Runner, BatchLinesArriveInPiecesAndTheLastNeedsNoLineEnd)
{
    // A line written in two parts is one call; the last line is answered even without its line end.
    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    ASSERT_TRUE(batch.write(R"({"id":1,"cmd":"store_set",)"));
    // The line end arrives only with the second write. The runner must join the two pieces into
    // one request.
    ASSERT_TRUE(batch.write(R"("args":{"key":"k","value":"v"}})" "\r\n"));
    // The first reply comes before the second request is even written, so each line is answered as
    // soon as it is complete.
    EXPECT_EQ(reply_of(batch.read_line()), json::parse(R"({"id":1,"ok":true,"value":true})"));
    ASSERT_TRUE(batch.write(R"({"id":2,"cmd":"store_get","args":{"key":"k","fallback":null}})"));
    // The second request has no line end; closing the input makes it the last line, and it is
    // still answered.
    batch.close_input();
    EXPECT_EQ(reply_of(batch.read_line()), json::parse(R"({"id":2,"ok":true,"value":"v"})"));
    EXPECT_EQ(batch.wait_exit(), 0);
}

TEST_F(Runner, BatchAnswersEachRequestAsItFinishesAndGoesOnPastBrokenLines)
{
    // Request 1 blocks until the probe is released, so every reply seen before the release came
    // from a later line.
    HeldProbe probe(root() / "held.mkv", data_dir() / "bin");
    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    ASSERT_TRUE(batch.write(probe.request(1)));
    // Six lines follow the probe, but the empty line gets no reply, so five replies are awaited.
    // The id "four" is a string and is echoed as given. "é" is stored and returned unchanged.
    ASSERT_TRUE(batch.write(R"({"id":2,"cmd":"store_set","args":{"key":"k","value":[1,"é"]}})" "\n"
                            R"({"id":3,"cmd":"store_get")" "\n"
                            "\n"
                            R"({"id":"four","cmd":"store_get","args":{"key":"k","fallback":null}})" "\n"
                            R"({"id":5,"cmd":"no_such_command","args":{}})" "\n"
                            R"({"id":6,"cmd":"store_get","args":{"key":"k"}})" "\n"));

    // The probe is still held, so the five replies that follow it in the input come first. The broken
    // line is refused when it is read, so its reply may overtake those of the calls queued before it.
    std::map<json, json> replies;
    for (int i = 0; i < 5; ++i) {
        auto reply = reply_of(batch.read_line());
        ASSERT_TRUE(reply.is_object());
        // Replies are keyed by id because their order is not fixed. The unparsable line's reply
        // has a null id.
        replies[reply["id"]] = reply;
    }
    EXPECT_EQ(replies[2], json::parse(R"({"id":2,"ok":true,"value":true})"));
    EXPECT_EQ(replies[nullptr], json::parse(R"({"id":null,"ok":false,"error":"Requête invalide : la ligne n’est pas du JSON"})"));
    EXPECT_EQ(replies["four"], json::parse(R"({"id":"four","ok":true,"value":[1,"é"]})"));
    EXPECT_EQ(replies[5], json::parse(R"({"id":5,"ok":false,"error":"Command no_such_command not found"})"));
    EXPECT_EQ(replies[6]["error"], "invalid args `fallback` for command `store_get`: command store_get missing required key fallback");

    // Only now can the probe end. Its reply may carry a value or an error, so only the presence of
    // "ok" is checked.
    ASSERT_TRUE(probe.release());
    auto const probed = reply_of(batch.read_line());
    EXPECT_EQ(probed["id"], 1);
    EXPECT_TRUE(probed.contains("ok"));
    EXPECT_EQ(batch.wait_exit(), 0);
    // Nothing is left unread after exit, so no reply came twice.
    EXPECT_EQ(batch.unread(), "");
}

TEST_F(Runner, BatchRefusesLinesThatAreNotRequests)
{
    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    // An array, a bare string, an object without id, one without cmd, and one whose cmd is a
    // number.
    ASSERT_TRUE(batch.write("[1,2]\n"
                            "\"store_get\"\n"
                            R"({"cmd":"store_get","args":{"key":"k","fallback":0}})" "\n"
                            R"({"id":7,"args":{}})" "\n"
                            R"({"id":8,"cmd":42})" "\n"));
    std::string const prefix = "Requête invalide : ";
    struct Case {
        json id;
        std::string error;
    };
    // Here the replies come in input order. A line whose id cannot be read gets null, while a
    // readable id is echoed even when the rest of the request is refused. A missing cmd and a
    // numeric cmd give the same text.
    Case const cases[] = {
        { nullptr, prefix + R"(un objet {"id","cmd","args"} est attendu)" },
        { nullptr, prefix + R"(un objet {"id","cmd","args"} est attendu)" },
        { nullptr, prefix + "« id » manque" },
        { 7, prefix + "« cmd » doit être le nom d’une commande" },
        { 8, prefix + "« cmd » doit être le nom d’une commande" },
    };
    for (auto const& c : cases) {
        auto const reply = reply_of(batch.read_line());
        EXPECT_EQ(reply, (json { { "id", c.id }, { "ok", false }, { "error", c.error } }));
    }
    EXPECT_EQ(batch.wait_exit(), 0);
    EXPECT_EQ(batch.unread(), "");
}

TEST_F(Runner, BatchPrintsEachReplyOnceOnALineOfItsOwn)
{
    // Replies are written while the next lines are still being read; were the reading thread to print
    // them too, some would come twice or two to a line. A race shows only now and then, hence three
    // batches of quick calls.
    std::string requests;
    // Each call has its own id, so a reply printed twice can be spotted.
    for (int id = 0; id < 300; ++id) {
        requests += R"({"id":)" + std::to_string(id) + R"(,"cmd":"media_stream_url","args":{"filePath":"/films/)"
            + std::to_string(id) + R"(.mp4"}})" "\n";
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        vone::test::RunnerSession batch;
        ASSERT_EQ(batch.start({ "--batch" }), "");
        ASSERT_TRUE(batch.write(requests));
        batch.close_input();
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) {
            auto const reply = reply_of(batch.read_line());
            ASSERT_TRUE(reply.is_object()) << "reply " << i;
            EXPECT_TRUE(reply["value"].get<std::string>().starts_with("http://127.0.0.1:")) << reply.dump();
            // insert fails on a repeated id. Two replies on one line would fail to parse and break
            // the is_object check above.
            EXPECT_TRUE(seen.insert(reply["id"].get<int>()).second) << "twice: " << reply.dump();
        }
        EXPECT_EQ(batch.wait_exit(), 0);
        EXPECT_EQ(batch.unread(), "");
    }
}

TEST_F(Runner, BatchEndingWhileACallRunsStillPrintsItsReply)
{
    HeldProbe probe(root() / "held.mkv", data_dir() / "bin");
    vone::test::RunnerSession batch;
    ASSERT_EQ(batch.start({ "--batch" }), "");
    ASSERT_TRUE(batch.write(probe.request(1)));
    batch.close_input();
    // The probe can only end once released, so the input has certainly ended while it ran.
    ASSERT_TRUE(probe.release());
    // The reply must still be printed after input has ended, and before the runner exits with
    // status 0.
    EXPECT_EQ(reply_of(batch.read_line())["id"], 1);
    EXPECT_EQ(batch.wait_exit(), 0);
    EXPECT_EQ(batch.unread(), "");
}

// Each usage form must appear in the --help output, and help exits with status 0.
TEST_F(Runner, HelpShowsEveryForm)
{
    auto const help = vone::test::run_runner({ "--help" });
    EXPECT_EQ(help.exit_status, 0);
    for (auto const* form : { "velmarix-invoke NAME ['JSON arguments']", "velmarix-invoke NAME -", "velmarix-invoke --batch",
             "velmarix-invoke --list" })
        EXPECT_NE(help.output.find(form), std::string::npos) << form;
}
