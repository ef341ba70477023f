// Calls the command runner velmarix-invoke as a separate process, as the integration tests reach
// the commands. The including test target defines VELMARIX_INVOKE as the runner's path.
#pragma once

#include "core/child_process.h"
#include "core/unique_fd.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vone::test {

struct RunnerOutcome {
    int exit_status = -1;
    std::string output; // everything printed, newline included
    std::string line;   // the output without its final newline
};

inline RunnerOutcome run_runner(std::vector<std::string> const& args)
{
    using namespace std::chrono_literals;
    RunnerOutcome outcome;
    auto const run = core::run_captured(VELMARIX_INVOKE, args, 60s);
    EXPECT_TRUE(run) << run.error().text;
    if (!run)
        return outcome;
    if (WIFEXITED(run->wait_status))
        outcome.exit_status = WEXITSTATUS(run->wait_status);
    outcome.output = run->standard_output;
    outcome.line = outcome.output;
    if (!outcome.line.empty() && outcome.line.back() == '\n')
        outcome.line.pop_back();
    return outcome;
}

// The runner as a live child: the test writes to its standard input while it runs and reads its reply
// lines as they come. A child still running at the end is killed and reaped.
class RunnerSession {
public:
    RunnerSession() = default;
    RunnerSession(RunnerSession const&) = delete;
    RunnerSession& operator=(RunnerSession const&) = delete;
    ~RunnerSession()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the runner with args; returns an empty text or what went wrong.
    std::string start(std::vector<std::string> const& args)
    {
        // A runner that dies early must fail the test, not end it with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return "pipe2 failed";
        UniqueFd in_read(in[0]), in_write(in[1]);
        if (::pipe2(out, O_CLOEXEC) != 0)
            return "pipe2 failed";
        UniqueFd out_read(out[0]), out_write(out[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
        std::vector<std::string> argv_text { VELMARIX_INVOKE };
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : argv_text)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int const rc = ::posix_spawn(&m_pid, VELMARIX_INVOKE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
            return "posix_spawn failed";
        }
        m_input = std::move(in_write);
        m_output = std::move(out_read);
        return {};
    }

    // Writes all of bytes to the runner's standard input; false when it no longer reads.
    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            auto const written = ::write(m_input.get(), bytes.data(), bytes.size());
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Ends the runner's input.
    void close_input() { m_input.reset(); }

    // The next line of output without its newline, waiting at most 20 seconds; nothing at its end.
    std::optional<std::string> read_line()
    {
        using namespace std::chrono_literals;
        auto const until = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            if (auto const end = m_buffer.find('\n'); end != std::string::npos) {
                auto line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd entry { m_output.get(), POLLIN, 0 };
            if (left <= 0ms || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[65536];
            auto const got = ::read(m_output.get(), chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Ends the input, waits at most 20 seconds for the runner to close its output, and gives its exit
    // status (-1 when it had to be killed). What it printed and was not read stays in unread().
    int wait_exit()
    {
        using namespace std::chrono_literals;
        close_input();
        auto const until = std::chrono::steady_clock::now() + 20s;
        bool closed = false;
        while (!closed) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd entry { m_output.get(), POLLIN, 0 };
            if (left <= 0ms || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                break;
            char chunk[65536];
            auto const got = ::read(m_output.get(), chunk, sizeof chunk);
            if (got > 0)
                m_buffer.append(chunk, static_cast<std::size_t>(got));
            closed = got <= 0;
        }
        pid_t const pid = std::exchange(m_pid, -1);
        if (!closed)
            ::kill(pid, SIGKILL);
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !closed || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string const& unread() const { return m_buffer; }

    // The runner's process id while it runs, for tests that look at the processes it started.
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    UniqueFd m_input;
    UniqueFd m_output;
    std::string m_buffer;
};

} // namespace vone::test
