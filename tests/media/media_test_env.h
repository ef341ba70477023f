// Test helpers for the media tools: a private home and a search path of the test's choosing, so that
// no test finds the machine's own ffmpeg unless it means to.
#pragma once

#include "core/test_env.h"

#include <filesystem>
#include <optional>
#include <string>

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

private:
    std::optional<std::string> m_saved_path;
};

} // namespace vone::test
