#include "core/opener.h"
#include "core/test_env.h"

#include <chrono>
#include <dirent.h>
#include <thread>

using namespace vone::core;

class Opener : public vone::test::TempHome {
protected:
    std::string opened()
    {
        // The opener is not waited for: poll its record for at most five seconds.
        for (int i = 0; i < 500; ++i) {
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

    EXPECT_TRUE(open_with_system("-rf notes.txt"));
    EXPECT_EQ(opened(), "./-rf notes.txt\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(zombie_children(), 0);

    std::filesystem::remove(root() / "opened.txt");
    EXPECT_TRUE(open_with_system("/no/such/file"));
    EXPECT_EQ(opened(), "/no/such/file\n");
}

TEST_F(Opener, ReportsFalseWithoutAnOpener)
{
    ::setenv("PATH", (root() / "empty").c_str(), 1);
    EXPECT_FALSE(open_with_system("/tmp"));
}
