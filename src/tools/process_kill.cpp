#include "process_kill.h"

#include "core/unique_fd.h"
#include "texts.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vone::tools {

namespace {

Error failure(std::string_view text, int os_error = 0) { return Error { std::string(text), os_error }; }

// A thread of this program has its own id, and kill() on it would end the whole program.
bool is_own_thread(pid_t id)
{
    struct stat st { };
    return ::stat(("/proc/self/task/" + std::to_string(id)).c_str(), &st) == 0;
}

} // namespace

Result<void> kill_process(std::uint32_t pid)
{
    // The system reads ids as signed numbers: 0 and negative values name process groups or every
    // process, never one process.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return failure(texts::KILL_NOT_FOUND);
    auto const id = static_cast<pid_t>(pid);
    if (id == ::getpid() || id == ::getpgrp() || is_own_thread(id))
        return failure(texts::KILL_OWN_PROCESS);

    // The descriptor stays bound to the process found now, even if it ends and its id is given again.
    UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, id, 0)));
    if (!process.valid()) {
        int const error = errno;
        // EINVAL, or ENOENT on newer kernels: the id names a thread of a process, not a process.
        if (error == ESRCH || error == EINVAL || error == ENOENT)
            return failure(texts::KILL_NOT_FOUND, error);
        return failure(texts::KILL_REFUSED, error);
    }
    if (::syscall(SYS_pidfd_send_signal, process.get(), SIGKILL, nullptr, 0) != 0) {
        int const error = errno;
        if (error == ESRCH)
            return failure(texts::KILL_NOT_FOUND, error);
        return failure(texts::KILL_REFUSED, error);
    }
    return {};
}

} // namespace vone::tools
