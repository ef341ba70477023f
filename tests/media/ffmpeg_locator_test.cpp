/*
 * Checks where locate_ffmpeg looks for ffmpeg, in order: beside the running program, its libs
 * folder, the data folder's bin, then the search path, where a copy whose -version run fails or is
 * killed counts as absent. Each case gets its own folder, XDG_CONFIG_HOME and search path, and
 * runs a helper program copied into that folder, so "beside the program" means a place the test
 * controls. A last test shows that the bin folder is made even when nothing is found, and that
 * results are not kept between calls.
 */
#include "core/child_process.h"
#include "media/ffmpeg_locator.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class FfmpegLocator : public vone::test::MediaHome {
protected:
    // Copies the helper program into a folder of its own and runs it there, so that its "beside the
    // program" folder is one the test controls.
    std::string locate_from(fs::path const& program_folder)
    {
        fs::create_directories(program_folder);
        auto const helper = program_folder / "locate-ffmpeg";
        fs::copy_file(LOCATE_FFMPEG_HELPER, helper, fs::copy_options::overwrite_existing);
        // The copy needs execute permission to be run.
        fs::permissions(helper, fs::perms(0755));
        auto const run = vone::core::run_captured(helper.string(), {}, 30s);
        EXPECT_TRUE(run) << (run ? "" : run.error().text);
        // Returns the helper's standard output, or "" after reporting a failed run, so the
        // comparison fails too.
        return run ? run->standard_output : "";
    }
};

// A script body that exits 0, so every -version check on it succeeds.
constexpr auto SUCCEEDS = "exit 0\n";

} // namespace

TEST_F(FfmpegLocator, TakesTheFirstCopyInOrderBesideLibsDataBinSearchPath)
{
    enum class Beside { None, Program, Folder, DanglingLink };
    struct Case {
        char const* name;
        Beside beside;
        bool libs;
        bool data_bin;
        char const* search_path_script; // nullptr: no ffmpeg on the search path
        char const* expected;           // relative to the case folder, or "ffmpeg", or "(none)"
    };
    // A folder named ffmpeg beside the program counts as a copy, but a symbolic link to nothing
    // does not.
    Case const cases[] = {
        { "beside wins over all", Beside::Program, true, true, SUCCEEDS, "app/ffmpeg" },
        { "a folder beside counts", Beside::Folder, true, true, SUCCEEDS, "app/ffmpeg" },
        { "libs next", Beside::None, true, true, SUCCEEDS, "app/libs/ffmpeg" },
        { "data bin next", Beside::None, false, true, SUCCEEDS, "config/Velmarix Suite/bin/ffmpeg" },
        { "search path last", Beside::None, false, false, SUCCEEDS, "ffmpeg" },
        { "a dangling link is no copy", Beside::DanglingLink, false, false, SUCCEEDS, "ffmpeg" },
        { "-version failing counts as absent", Beside::None, false, false, "exit 1\n", "(none)" },
        { "-version killed counts as absent", Beside::None, false, false, "kill -KILL $$\n", "(none)" },
        { "nothing anywhere", Beside::None, false, false, nullptr, "(none)" },
    };
    int index = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps copies from earlier cases out of the search.
        auto const folder = root() / ("case-" + std::to_string(index++));
        auto const app = folder / "app";
        auto const data = folder / "config" / "Velmarix Suite";
        auto const search = folder / "path-bin";
        fs::create_directories(app);
        fs::create_directories(search);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        use_search_path(search.string());

        switch (c.beside) {
        case Beside::None:
            break;
        case Beside::Program:
            write_program(app / "ffmpeg", SUCCEEDS);
            break;
        case Beside::Folder:
            fs::create_directories(app / "ffmpeg");
            break;
        case Beside::DanglingLink:
            fs::create_symlink(folder / "missing", app / "ffmpeg");
            break;
        }
        if (c.libs)
            write_program(app / "libs" / "ffmpeg", SUCCEEDS);
        if (c.data_bin)
            write_program(data / "bin" / "ffmpeg", SUCCEEDS);
        if (c.search_path_script)
            write_program(search / "ffmpeg", c.search_path_script);

        // An expected value containing '/' is a path under the case folder; "ffmpeg" means found
        // by name on the search path, and "(none)" is what the helper prints when nothing is
        // found.
        std::string const expected = std::string_view(c.expected).find('/') == std::string_view::npos
            ? c.expected
            : (folder / c.expected).string();
        EXPECT_EQ(locate_from(app), expected);
        // The data folder's "bin" is made on the way whenever the search gets that far.
        if (c.beside == Beside::None || c.beside == Beside::DanglingLink) {
            EXPECT_TRUE(fs::is_directory(data / "bin"));
        }
    }
}

TEST_F(FfmpegLocator, MakesAnEmptyBinFolderAndKeepsNoCache)
{
    // Even when nothing is found, the bin folder gets created and is left empty.
    EXPECT_EQ(vone::media::locate_ffmpeg(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(data_dir() / "bin"));
    EXPECT_TRUE(fs::is_empty(data_dir() / "bin"));

    // A copy dropped in afterwards is found by the next call.
    write_program(data_dir() / "bin" / "ffmpeg", SUCCEEDS);
    // Found with no reset in between, so nothing was kept from the previous call; once it is
    // removed, the search-path copy comes back by bare name.
    EXPECT_EQ(vone::media::locate_ffmpeg(), (data_dir() / "bin" / "ffmpeg").string());
    fs::remove(data_dir() / "bin" / "ffmpeg");
    write_program(search_folder() / "ffmpeg", SUCCEEDS);
    EXPECT_EQ(vone::media::locate_ffmpeg(), "ffmpeg");
}
