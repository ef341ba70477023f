#include "opener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vone::core {

std::string opener_argument(std::string const& path)
{
    if (!path.empty() && path.front() == '-')
        return "./" + path;
    return path;
}

bool open_with_system(std::string const& path)
{
    std::string argument = opener_argument(path);
    char program[] = "xdg-open";
    char* argv[] = { program, argument.data(), nullptr };
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener usually ends quickly; a waiting thread keeps it from lingering as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

} // namespace vone::core
