// The command runner, called as a separate process the way integration tests and developers use it.
#include "core/command_runner.h"
#include "core/command_table.h"
#include "core/test_env.h"

#include <nlohmann/json.hpp>
#include <sstream>

using nlohmann::json;

namespace {

struct Outcome {
    int status = -1;
    json line;
    std::string text;
};

} // namespace

class Runner : public vone::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // No real program is ever opened: a fake opener records its arguments.
        write_file(root() / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HOME/opened.txt\"\n");
        std::filesystem::permissions(root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        ::setenv("PATH", ((root() / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }

    Outcome invoke(std::vector<std::string> const& args)
    {
        auto const run = vone::test::run_runner(args);
        return Outcome { run.exit_status, json::parse(run.output, nullptr, false), run.output };
    }
};

std::string list_commands() { return vone::test::run_runner({ "--list" }).output; }

TEST_F(Runner, ListsTheCommandsWithBodies)
{
    auto const out = list_commands();
    for (auto const* name : { "store_get\n", "store_set\n", "sys_take_startup_file\n", "fs_read_direct\n", "fs_get_recents\n",
             "fs_read_text\n", "docs_get_cached_ombrelis_models\n", "sys_register_defaults\n", "sys_open_defaults_settings\n",
             "sys_supported_extensions\n" })
        EXPECT_NE(out.find(name), std::string::npos) << name;
}

TEST_F(Runner, CoreCommandsAnswerAsAPageSeesThem)
{
    write_file(root() / "abc.txt", "abc");
    write_file(data_dir() / "cache" / "ombrelis-models.json", "   ");
    std::string const abc = (root() / "abc.txt").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        json line;
    };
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

    auto const recents = invoke({ "fs_get_recents" });
    ASSERT_EQ(recents.line["value"].size(), 1u);
    EXPECT_EQ(recents.line["value"][0]["path"], abc);
    EXPECT_EQ(recents.line["value"][0].size(), 4u);

    auto const table = invoke({ "sys_supported_extensions" }).text;
    EXPECT_TRUE(table.starts_with(R"({"ok":true,"value":[{"ext":".pdf","cat":"pdf","desc":"Document PDF — Velmarix Suite"},)"));
    EXPECT_TRUE(table.ends_with(R"({"ext":".voneenc","cat":"vault","desc":"Fichier Protégé — Velmarix Suite"}]})" "\n"));
    EXPECT_EQ(json::parse(table)["value"].size(), 39u);

    auto const report = invoke({ "sys_register_defaults" }).line["value"];
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["registeredCount"], 39);
    EXPECT_TRUE(report["exePath"].get<std::string>().ends_with("velmarix-invoke"));
}

TEST_F(Runner, EveryBoundCommandRefusesEmptyArgumentsNamingItsFirstArgument)
{
    std::istringstream names(list_commands());
    std::string name;
    while (std::getline(names, name)) {
        auto const& spec = vone::core::COMMANDS[*vone::core::find_command(name)];
        if (spec.args().empty() || spec.args()[0].optional)
            continue;
        std::string const key(spec.args()[0].key);
        auto const outcome = invoke({ name, "{}" });
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.line["error"], "invalid args `" + key + "` for command `" + name + "`: command " + name
                + " missing required key " + key);
    }
}

TEST_F(Runner, StartupArgumentsFillTheStartupFile)
{
    write_file(root() / "a.ics", "BEGIN:VCALENDAR");
    auto const outcome = invoke({ "sys_take_startup_file", "{}", "--startup-args", "-v", (root() / "a.ics").string() });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.line["value"]["name"], "a.ics");
    EXPECT_EQ(outcome.line["value"]["base64"], "QkVHSU46VkNBTEVOREFS");
}
