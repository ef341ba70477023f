// Test helpers: a private HOME and XDG_CONFIG_HOME per test, so that every test has its own data folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vone::test {

// Each test gets a fresh folder under /tmp made by mkdtemp, used as HOME, with XDG_CONFIG_HOME at
// its config subfolder. data_dir() is then the application folder the code under test resolves.
class TempHome : public ::testing::Test {
protected:
    // USERNAME is cleared and USER set to tester because stored secrets mix the user name into
    // their key.
    void SetUp() override
    {
        char pattern[] = "/tmp/vone-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        ::setenv("HOME", m_root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::unsetenv("USERNAME");
        ::setenv("USER", "tester", 1);
    }

    // Removes the whole tree, including the data folder and any key file made during the test.
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path root() const { return m_root; }
    std::filesystem::path data_dir() const { return m_root / "config" / "Velmarix Suite"; }

    static void write_file(std::filesystem::path const& path, std::string const& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string read_file(std::filesystem::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_root;
};

} // namespace vone::test
