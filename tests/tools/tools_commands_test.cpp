// The PC-tool commands called through the command runner, as a page calls them.
#include "core/command_runner.h"
#include "core/test_env.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn is handed this process's own environment through this global, so the spawned sleep
// inherits the test's variables.
extern char** environ;

namespace vone::tools {
namespace {

using nlohmann::json;

// Each test runs inside a temporary home set up by TempHome, and the helpers below turn the
// runner's single JSON line into a value or an error text.
class ToolsCommands : public test::TempHome {
protected:
    // The runner's one line of output: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
    static std::string invoke(std::string const& name, std::string const& args = "{}")
    {
        // The command name and its JSON arguments go to the runner as two separate arguments; only
        // the printed line is kept, and the exit status is not checked here.
        return test::run_runner({ name, args }).output;
    }

    static json value_of(std::string const& line)
    {
        auto const parsed = json::parse(line, nullptr, false);
        // The default of false means that a reply without an "ok" key fails this check, and a
        // reply without "value" yields a null json.
        EXPECT_EQ(parsed.value("ok", false), true) << line;
        return parsed.value("value", json());
    }

    static std::string error_of(std::string const& line)
    {
        auto const parsed = json::parse(line, nullptr, false);
        // Here the default is true, so a reply that lacks "ok" is not taken as the expected
        // failure.
        EXPECT_EQ(parsed.value("ok", true), false) << line;
        return parsed.value("error", "");
    }
};

TEST_F(ToolsCommands, SystemCommandsAnswer)
{
    auto const info = value_of(invoke("sys_info"));
    EXPECT_EQ(info["version"], "1.0.29");
    EXPECT_TRUE(info["exePath"].get<std::string>().ends_with("/velmarix-invoke"));
    EXPECT_EQ(info["appDataDir"], data_dir().string());
    // The documents folder is expected to be the temporary home itself, and the app data folder is
    // the fixture's data directory.
    EXPECT_EQ(info["documentsDir"], root().string());

    auto const monitor = invoke("sys_monitor");
    // The raw text is checked so that "hostname" must be the first key of the value, not merely
    // present.
    EXPECT_TRUE(monitor.starts_with(R"({"ok":true,"value":{"hostname":)")) << monitor;
    EXPECT_EQ(value_of(monitor)["username"], "tester");
    EXPECT_EQ(value_of(monitor)["appDataFiles"], 0);

    auto const tasks = value_of(invoke("sys_task_manager", R"({"includeGpu":true})"));
    // Even when GPUs are asked for, the reply holds an empty array here.
    EXPECT_EQ(tasks["gpus"], json::array());
    EXPECT_GE(tasks["cpuCores"].get<int>(), 1);
    EXPECT_LE(tasks["processes"].size(), 120u);
    // The key has no default: leaving out includeGpu is an argument error naming the missing key.
    EXPECT_EQ(error_of(invoke("sys_task_manager")),
        "invalid args `includeGpu` for command `sys_task_manager`: command sys_task_manager missing required key includeGpu");
}

TEST_F(ToolsCommands, KillProcess)
{
    char arg0[] = "sleep";
    char arg1[] = "30";
    char* argv[] = { arg0, arg1, nullptr };
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    EXPECT_EQ(value_of(invoke("sys_kill_process", json { { "pid", child } }.dump())), true);
    int status = 0;
    // Reaping the child with waitpid shows that the kill really ended it, not just that the
    // command answered true.
    ASSERT_EQ(::waitpid(child, &status, 0), child); // SIGKILL ends it at once
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // 4294967295 still fits in an unsigned 32-bit value, so it passes decoding and fails only
    // because no such process exists; -1 is refused earlier, while the arguments are decoded.
    EXPECT_EQ(error_of(invoke("sys_kill_process", R"({"pid":4294967295})")), "Ce programme est déjà fermé ou introuvable.");
    EXPECT_EQ(error_of(invoke("sys_kill_process", R"({"pid":-1})")),
        "invalid args `pid` for command `sys_kill_process`: invalid value: integer `-1`, expected u32");
}

TEST_F(ToolsCommands, BackupRoundTrip)
{
    std::string const file = (root() / "sauvegarde.json").string();
    ASSERT_EQ(value_of(invoke("store_set", R"({"key":"notes","value":["gardée"]})")), true);
    ASSERT_EQ(value_of(invoke("fs_export_backup", json { { "filePath", file } }.dump())), true);
    ASSERT_EQ(value_of(invoke("store_set", R"({"key":"notes","value":["changée"]})")), true);
    ASSERT_EQ(value_of(invoke("fs_import_backup", json { { "filePath", file } }.dump())), true);
    EXPECT_EQ(value_of(invoke("store_get", R"({"key":"notes","fallback":null})")), json::array({ "gardée" }));
    // After the import, a key that was absent at export reads back as an empty array rather than
    // the null fallback.
    EXPECT_EQ(value_of(invoke("store_get", R"({"key":"tasks","fallback":null})")), json::array()); // missing at export

    write_file(root() / "autre.json", R"({"app":"Autre"})");
    // A JSON file whose "app" field names another program is refused with its own message.
    EXPECT_EQ(error_of(invoke("fs_import_backup", json { { "filePath", (root() / "autre.json").string() } }.dump())),
        "Fichier de sauvegarde Velmarix non reconnu.");
}

} // namespace
} // namespace vone::tools
