// Test helpers for the media tools: a private home and a search path of the test's choosing, so that
// no test finds the machine's own ffmpeg unless it means to.
#pragma once

#include "core/test_env.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vone::test {

class MediaHome : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        if (char const* path = std::getenv("PATH"))
            m_saved_path = path;
        std::filesystem::create_directories(search_folder());
        use_search_path(search_folder().string());
    }

    void TearDown() override
    {
        if (m_saved_path)
            ::setenv("PATH", m_saved_path->c_str(), 1);
        TempHome::TearDown();
    }

    // An empty folder that stands for the whole search path until a test puts a program in it.
    std::filesystem::path search_folder() const { return root() / "path-bin"; }
    std::optional<std::string> const& saved_path() const { return m_saved_path; }
    static void use_search_path(std::string const& path) { ::setenv("PATH", path.c_str(), 1); }

    // A shell script standing in for ffmpeg.
    static void write_program(std::filesystem::path const& path, std::string const& script)
    {
        write_file(path, "#!/bin/sh\n" + script);
        std::filesystem::permissions(path, std::filesystem::perms(0755));
    }

    // The machine's own search path, where the real ffmpeg lives.
    void use_real_search_path() const { use_search_path(m_saved_path.value_or("/usr/bin:/bin")); }

private:
    std::optional<std::string> m_saved_path;
};

// What the fake ffmpeg does, in this order: logs its arguments, fails at once when one of them is
// fail_on_argument, writes its standard error and standard output, writes output_bytes bytes to its
// last argument when that is an output file, writes the progress lines (pausing pause_sec after
// each), lingers, then ends.
struct FakeFfmpegScript {
    std::string standard_error;
    std::filesystem::path standard_output_file; // copied byte for byte to standard output
    std::size_t output_bytes = 0;
    std::vector<std::string> progress_lines;
    double pause_sec = 0;
    int linger_sec = 0;                          // then sleeps this long and exits with 0 (a cancel kills it)
    int exit_code = 0;
    bool kill_itself = false;                    // ends by SIGKILL instead of exiting
    std::string fail_on_argument;                // exits 1 when an argument is exactly this text
    std::string fail_message;                    // written to standard error when it does
};

// A stand-in for ffmpeg in the data folder's "bin", where the locator finds it, logging one line
// "[arg][arg]…" per run. Nothing named ffmpeg lies beside the test programs, and the search path is
// the test's own, so no job reaches the real one.
class FakeFfmpegHome : public MediaHome {
protected:
    std::filesystem::path fake_ffmpeg_path() const { return data_dir() / "bin" / "ffmpeg"; }
    std::filesystem::path argument_log() const { return root() / "ffmpeg-arguments.log"; }

    void install_fake_ffmpeg(FakeFfmpegScript const& fake)
    {
        auto const quoted = [](std::string const& text) {
            std::string out = "'";
            for (char const c : text) {
                if (c == '\'')
                    out += "'\\''";
                else
                    out += c;
            }
            return out + "'";
        };
        // The test's search path is an empty folder; the fake's own tools come from the system's.
        std::string script = "PATH=/usr/bin:/bin\n";
        script += "printf '[%s]' \"$@\" >> " + quoted(argument_log().string()) + "\n";
        script += "printf '\\n' >> " + quoted(argument_log().string()) + "\n";
        script += "prev=; last=; for a in \"$@\"; do prev=$last; last=$a; done\n";
        if (!fake.fail_on_argument.empty()) {
            script += "for a in \"$@\"; do if [ \"$a\" = " + quoted(fake.fail_on_argument) + " ]; then printf '%s' "
                + quoted(fake.fail_message) + " >&2; exit 1; fi; done\n";
        }
        if (!fake.standard_error.empty())
            script += "printf '%s' " + quoted(fake.standard_error) + " >&2\n";
        if (!fake.standard_output_file.empty())
            script += "cat " + quoted(fake.standard_output_file.string()) + "\n";
        if (fake.output_bytes > 0)
            // Only into an output file: never into the input of a probe or onto "pipe:1".
            script += "case \"$prev:$last\" in -i:* | *:pipe:*) ;; *) head -c " + std::to_string(fake.output_bytes)
                + " /dev/zero > \"${last#file:}\" ;; esac\n";
        for (auto const& line : fake.progress_lines) {
            script += "printf '%s\\n' " + quoted(line) + " || exit 141\n";
            if (fake.pause_sec > 0)
                script += "sleep " + std::to_string(fake.pause_sec) + "\n";
        }
        // The shell becomes the sleep, so that killing the fake's process ends it and closes its output.
        if (fake.linger_sec > 0)
            script += "exec sleep " + std::to_string(fake.linger_sec) + "\n";
        if (fake.kill_itself)
            script += "kill -KILL $$\n";
        script += "exit " + std::to_string(fake.exit_code) + "\n";
        write_program(fake_ffmpeg_path(), script);
    }

    // The argument lists of the runs so far, one "[arg][arg]…" text per run.
    std::vector<std::string> logged_runs() const
    {
        std::vector<std::string> runs;
        std::istringstream in(read_file(argument_log()));
        for (std::string line; std::getline(in, line);)
            runs.push_back(line);
        return runs;
    }

    static std::string bracketed(std::vector<std::string> const& args)
    {
        std::string out;
        for (auto const& arg : args)
            out += "[" + arg + "]";
        return out;
    }
};

} // namespace vone::test
