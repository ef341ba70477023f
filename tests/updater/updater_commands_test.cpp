// The updater_ commands as a page calls them, through the command runner.
#include "core/command_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vone::test::run_runner;

TEST(UpdaterCommands, CheckAnswersOfflineAndDownloadRejects)
{
    // Nothing listens on port 1 of loopback: the check answers the offline record, never an error.
    setenv("VONE_TEST_HOST_OVERRIDE", "localhost", 1);
    setenv("VONE_TEST_HTTPS_PORT", "1", 1);
    struct Case {
        std::string_view command;
        std::string_view arguments;
        std::string_view expected;
    };
    Case const cases[] = {
        { "updater_check", "{}",
            R"({"ok":true,"value":{"currentVersion":"1.0.29","latestVersion":"1.0.29","updateAvailable":false,)"
            R"("notes":"","releasedAt":"","downloadUrl":"","online":false}})" },
        { "updater_download_and_run", R"({"downloadUrl":"https://downloads.example/a.deb"})",
            R"({"ok":false,"error":"URL de mise à jour non autorisée : domaine www.velmarix.fr requis."})" },
        { "updater_download_and_run", R"({"downloadUrl":"https://www.velmarix.fr/a.deb"})",
            R"x({"ok":false,"error":"Serveur injoignable : Connection refused (os error 111)"})x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run_runner({ std::string(c.command), std::string(c.arguments) }).line, c.expected);
    }
}
