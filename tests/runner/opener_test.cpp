/*
 * Tests open_with_system against a fake xdg-open script placed first on PATH. The script writes
 * what it sees to opened.txt in the fixture root, which it reaches as $HOME. The launch is not
 * waited for, so opened() polls that file. The tests check the argument passed, that the child is
 * reaped, what the child inherits, and the false result when no opener is found.
 */
#include "core/opener.h"
#include "core/test_env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>
#include <dirent.h>
#include <thread>

using namespace vone::core;

class Opener : public vone::test::TempHome {
protected:
    std::string opened()
    {
        // The opener is not waited for: poll its record for at most five seconds.
        for (int i = 0; i < 500; ++i) {
            // An empty result after the last try means nothing was recorded in time.
            auto const text = read_file(root() / "opened.txt");
            if (!text.empty())
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    static int zombie_children()
    {
        int zombies = 0;
        DIR* dir = ::opendir("/proc/self/task");
        if (!dir)
            return 0;
        while (auto* entry = ::readdir(dir)) {
            std::string const children = read_file(std::string("/proc/self/task/") + entry->d_name + "/children");
            std::istringstream pids(children);
            int pid;
            while (pids >> pid) {
                auto const stat = read_file("/proc/" + std::to_string(pid) + "/stat");
                // The search goes from the last ")" because the command name in parentheses may
                // itself contain ")" or spaces. The state letter follows two characters after it.
                auto const close = stat.rfind(')');
                if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
                    ++zombies;
            }
        }
        ::closedir(dir);
        return zombies;
    }
};

TEST_F(Opener, StartsTheDesktopOpenerAndReapsIt)
{
    write_file(root() / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/opened.txt\"\n");
    std::filesystem::permissions(root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", (root() / "bin").c_str(), 1);

    // A relative path gets a "./" prefix, so "-rf notes.txt" cannot be read as an option. Absolute
    // paths pass through unchanged, even when the file does not exist.
    EXPECT_TRUE(open_with_system("-rf notes.txt"));
    EXPECT_EQ(opened(), "./-rf notes.txt\n");
    // The pause gives the opener time to exit, so an unreaped child would show as a zombie.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(zombie_children(), 0);

    // Without this, opened() would return the first record at once.
    std::filesystem::remove(root() / "opened.txt");
    EXPECT_TRUE(open_with_system("/no/such/file"));
    EXPECT_EQ(opened(), "/no/such/file\n");
}

TEST_F(Opener, ChildGetsDefaultSignalsNullInputAndNoOtherDescriptor)
{
    // What the opener inherits: its ignored signals, where its input comes from, and its descriptors
    // (the listing's own descriptor for /proc/self/fd included).
    write_file(root() / "bin" / "xdg-open",
        "#!/bin/sh\n"
        "{ grep '^SigIgn:' /proc/self/status; readlink /proc/self/fd/0; ls /proc/self/fd | tr '\\n' ' '; echo; }"
        " > \"$HOME/opened.tmp\"; mv \"$HOME/opened.tmp\" \"$HOME/opened.txt\"\n");
    std::filesystem::permissions(root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    ::setenv("PATH", (root() / "bin:/usr/bin:/bin").c_str(), 1);
    // The test process ignores SIGPIPE, so the mask check below proves the child's handling was
    // reset.
    auto const previous = std::signal(SIGPIPE, SIG_IGN);
    int const stray = ::open("/dev/null", O_RDONLY); // without close-on-exec, as a library might leave one
    ASSERT_GE(stray, 3);

    EXPECT_TRUE(open_with_system("/tmp"));
    // The script renames its report into place only when done, so opened() never reads a partial
    // report.
    auto const report = opened();
    ::close(stray);
    std::signal(SIGPIPE, previous);

    std::istringstream lines(report);
    std::string ignored, input, descriptors;
    std::getline(lines, ignored);
    std::getline(lines, input);
    std::getline(lines, descriptors);
    ASSERT_TRUE(ignored.starts_with("SigIgn:")) << report;
    // The mask is hexadecimal after the 7-character "SigIgn:" prefix, and signal n is bit n - 1.
    unsigned long long const mask = std::stoull(ignored.substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0u) << ignored;
    EXPECT_EQ(input, "/dev/null");
    // The shell's ls sees 0 to 2 and the descriptor it opened to list the folder, nothing of ours.
    std::istringstream numbers(descriptors);
    int fd = 0, above_two = 0;
    while (numbers >> fd)
        above_two += fd > 2 ? 1 : 0;
    // One descriptor above 2 is allowed for the one ls opens to list /proc/self/fd. The stray
    // descriptor must not appear.
    EXPECT_LE(above_two, 1) << descriptors;
}

TEST_F(Opener, ReportsFalseWithoutAnOpener)
{
    ::setenv("PATH", (root() / "empty").c_str(), 1);
    // PATH names a folder with no xdg-open in it, so nothing can be started.
    EXPECT_FALSE(open_with_system("/tmp"));
}
