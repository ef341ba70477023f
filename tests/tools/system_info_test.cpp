/*
 * Tests the system summary and application info. Machine facts are read through a ProcReader
 * rooted at a fixture tree, so the platform, CPU, memory and uptime values are fixed; the user
 * name comes from the USERNAME and USER variables. Pure helpers are checked on their own with
 * tables of cases: the platform label, CPU model trimming, memory arithmetic and parent folders.
 * The documents folder is read from a user-dirs file written under root().
 */
#include "core/test_env.h"
#include "tools/app_info.h"
#include "tools/system_info.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace vone::tools {
namespace {

// Folder of fixture trees set at build time; the tests use "machine", "lsb-only", "name-only",
// "blank-cpu" and the absent "no-such-tree".
std::string const FIXTURES = VONE_TOOLS_FIXTURES;

// nullopt removes the variable, so each case sets both USERNAME and USER to exactly what it lists.
void set_or_unset(char const* name, std::optional<std::string> const& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

TEST(SystemSummary, FromMachineTree)
{
    ::setenv("USERNAME", "Zoé", 1);
    auto const summary = system_summary(ProcReader(FIXTURES + "/machine", 4096));

    // Zero-initialised, and gethostname is given one byte less, so the name stays NUL-terminated
    // even if it is cut.
    char host[HOST_NAME_MAX + 1] {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    nlohmann::ordered_json const expected = {
        { "hostname", host },
        { "username", "Zoé" },
        { "platform", "Testix GNU/Linux 12" },
        { "cpuModel", "Vélo CPU 3000 @ 2.90GHz" },
        { "cpuCores", 2 },
        { "totalMem", 8'000'000'000u },
        { "usedMem", 6'000'000'000u },
        { "memPct", 75 },
        { "uptimeSec", 12345 },
        { "appDataBytes", 0 },
        { "appDataFiles", 0 },
    };
    // The summary is converted to ordered_json and compared as text, so field order counts as well
    // as values.
    EXPECT_EQ(nlohmann::ordered_json(summary).dump(), expected.dump());
}

TEST(SystemSummary, WithoutAnySystemFile)
{
    // Without any system file each field falls back: the platform is an empty name and version
    // joined by a space, and the CPU model is "Processeur".
    auto const summary = system_summary(ProcReader(FIXTURES + "/no-such-tree", 4096));
    EXPECT_EQ(summary.platform, " ");
    EXPECT_EQ(summary.cpu_model, "Processeur");
    EXPECT_EQ(summary.cpu_cores, 0u);
    EXPECT_EQ(summary.mem_pct, 0u);
    EXPECT_EQ(summary.uptime_sec, 0u);
}

TEST(SystemSummary, UserNameFromEnvironment)
{
    struct Case {
        std::optional<std::string> username, user;
        std::string_view expected;
    };
    // USERNAME wins when it is valid UTF-8, even when empty; invalid UTF-8 such as Latin-1
    // "Zo\xE9" falls back to USER, and with neither set the name is "Utilisateur".
    Case const cases[] = {
        { "Zoé", "zoe", "Zoé" },
        { std::nullopt, "zoe", "zoe" },
        { "", "zoe", "" },
        { std::string("Zo\xE9"), "zoe", "zoe" }, // Latin-1 bytes are not a name
        { std::nullopt, std::nullopt, "Utilisateur" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        set_or_unset("USERNAME", c.username);
        set_or_unset("USER", c.user);
        EXPECT_EQ(user_name(), c.expected);
    }
}

TEST(SystemSummary, PlatformFromReleaseFiles)
{
    struct Case {
        std::string_view tree, expected;
    };
    // "Arch Linux " keeps the separating space when the release files give a name but no version.
    Case const cases[] = {
        { "machine", "Testix GNU/Linux 12" }, // os-release wins over lsb-release
        { "lsb-only", "Ubuntu 22.04" },
        { "name-only", "Arch Linux " },
        { "no-such-tree", " " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tree);
        EXPECT_EQ(platform_label(ProcReader(FIXTURES + "/" + std::string(c.tree), 4096).os_release()), c.expected);
    }
}

TEST(SystemSummary, CpuModelIsTrimmedOfUnicodeWhiteSpace)
{
    struct Case {
        std::string_view brand, expected;
    };
    // Leading and trailing no-break, ideographic, em space and newline are all trimmed, while the
    // thin space inside the model is kept; a lone "é" is left whole.
    Case const cases[] = {
        { "  Vélo CPU  ", "Vélo CPU" },
        { "   ", "" },
        { "\u00A0\u3000Core\u2009X\u2003\n", "Core\u2009X" },
        { "é", "é" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.brand);
        EXPECT_EQ(cpu_model({ CpuInfo { 0, std::string(c.brand), 0 } }), c.expected);
    }
    // An empty CPU list gives "Processeur", but a CPU whose model trims to nothing gives "", not
    // the fallback.
    EXPECT_EQ(cpu_model({}), "Processeur");
    EXPECT_EQ(cpu_model(ProcReader(FIXTURES + "/blank-cpu", 4096).cpus()), "");
}

TEST(SystemSummary, MemoryFigures)
{
    struct Case {
        std::uint64_t total, available, used, percent;
    };
    // used is total minus available, and percent is used × 100 / total rounded down: 5,999,999,999
    // × 100 / 8,000,000,000 is 74.99…, so 74. A zero total gives 0 percent, and more available
    // than total gives 0 used.
    Case const cases[] = {
        { 8'000'000'000, 2'000'000'000, 6'000'000'000, 75 },
        { 8'000'000'000, 2'000'000'001, 5'999'999'999, 74 }, // rounded down
        { 0, 0, 0, 0 },
        { 1000, 1500, 0, 0 }, // more available than the total
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.available);
        auto const figures = memory_figures(MemoryInfo { c.total, c.available });
        EXPECT_EQ(figures.total, c.total);
        EXPECT_EQ(figures.used, c.used);
        EXPECT_EQ(figures.percent, c.percent);
    }
}

TEST(AppInfo, ParentFolder)
{
    struct Case {
        std::string_view path, parent;
    };
    // A file directly under "/" has "/" as parent; a bare name, "/" itself and the empty path have
    // "".
    Case const cases[] = {
        { "/opt/velmarix/bin/velmarix", "/opt/velmarix/bin" },
        { "/velmarix", "/" },
        { "velmarix", "" },
        { "/", "" },
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parent_folder(c.path), c.parent);
    }
}

class AppInfoTest : public test::TempHome { };

TEST_F(AppInfoTest, DescribesTheRunningProgram)
{
    auto const info = app_info();
    auto const json = nlohmann::ordered_json(info);
    std::vector<std::string> keys;
    // ordered_json keeps insertion order, so the collected keys show the order in which the fields
    // are serialised.
    for (auto const& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "version", "platform", "arch", "exePath", "appDataDir", "installDir", "documentsDir" }));

    EXPECT_EQ(info.version, "1.0.29");
    EXPECT_EQ(info.platform, "linux");
    EXPECT_EQ(info.arch, "x86_64");
    char exe[PATH_MAX] {};
    // readlink does not NUL-terminate; the zeroed array and the size reduced by one keep the path
    // terminated.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(info.exe_path, exe);
    EXPECT_EQ(info.install_dir, std::filesystem::path(exe).parent_path().string());
    EXPECT_EQ(info.app_data_dir, data_dir().string());
    EXPECT_EQ(info.documents_dir, root().string()); // no user-dirs file: the home folder
}

TEST_F(AppInfoTest, DocumentsFolderFromUserDirs)
{
    struct Case {
        std::string_view file, expected; // expected below HOME when it starts with "~"
    };
    // XDG_DOCUMENTS_DIR is used with $HOME expanded; when it is absent or relative,
    // XDG_DOWNLOAD_DIR is used; with neither, the home folder.
    Case const cases[] = {
        { "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents perso\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n",
            "~/Documents perso" },
        { "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"/data/téléchargements\"\n", "/data/téléchargements" },
        { "XDG_DOCUMENTS_DIR=\"relative/path\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n", "~/Dl" },
        { "XDG_MUSIC_DIR=\"$HOME/Musique\"\n", "~" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case overwrites the same user-dirs file, where documents_dir reads it in this
        // fixture.
        write_file(root() / "config" / "user-dirs.dirs", std::string(c.file));
        std::string expected(c.expected);
        // "~" stands for the home folder, which here is root().
        if (expected.front() == '~')
            expected = root().string() + expected.substr(1);
        EXPECT_EQ(documents_dir(), expected);
    }
}

} // namespace
} // namespace vone::tools
