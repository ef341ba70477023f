#include "core/command_runner.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Calls a command through the runner, as a page does, in this test's home and search path.
class MediaCommands : public vone::test::MediaHome {
protected:
    // The runner's line, as printed: the reply value keeps its own key order.
    static std::string invoke(std::string const& name, std::string const& args = "{}")
    {
        return vone::test::run_runner({ name, args }).line;
    }
};

} // namespace

TEST_F(MediaCommands, WithoutFfmpeg)
{
    EXPECT_EQ(invoke("media_ffmpeg_status"), R"({"ok":true,"value":null})");
    EXPECT_EQ(invoke("media_install_ffmpeg"),
        R"({"ok":false,"error":"Veuillez installer ffmpeg via votre gestionnaire de paquets (brew install ffmpeg / apt install ffmpeg)."})");
    EXPECT_EQ(invoke("media_probe", R"({"filePath":"/music/song.flac"})"),
        R"({"ok":true,"value":{"durationSec":0.0,"videoCodec":"","audioCodec":"","recommendedMode":"direct","ffmpegReady":false}})");
}

TEST_F(MediaCommands, WithFfmpegOnTheSearchPath)
{
    write_program(search_folder() / "ffmpeg", "exit 0\n");
    EXPECT_EQ(invoke("media_ffmpeg_status"), R"({"ok":true,"value":"ffmpeg"})");
    EXPECT_EQ(invoke("media_install_ffmpeg"), R"({"ok":true,"value":"ffmpeg"})");
}
