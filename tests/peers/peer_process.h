// A child process of a test (a scripted peer) whose standard output the test reads line by line.
#pragma once

#include "core/unique_fd.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vone::test {

// A child process whose standard output the test reads; killed and reaped on destruction.
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(PeerProcess const&) = delete;
    PeerProcess& operator=(PeerProcess const&) = delete;
    ~PeerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts argv[0] with argv; returns an empty text or what went wrong.
    std::string start(std::vector<std::string> const& argv)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return "pipe2 failed";
        UniqueFd read_end(fds[0]);
        UniqueFd write_end(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
        std::vector<char*> args;
        for (auto const& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        int const rc = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
            return "posix_spawn failed";
        }
        m_output = std::move(read_end);
        return {};
    }

    // One line of the child's output, waiting at most 20 seconds.
    std::optional<std::string> read_line()
    {
        using namespace std::chrono_literals;
        std::string line;
        auto const until = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return std::nullopt;
            pollfd entry { m_output.get(), POLLIN, 0 };
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char c;
            if (::read(m_output.get(), &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Waits for the child to exit; true when it exited with status 0.
    bool wait_success()
    {
        int status = 0;
        pid_t const pid = std::exchange(m_pid, -1);
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    UniqueFd m_output;
};

} // namespace vone::test
