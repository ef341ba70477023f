/*
 * Tests kill_process against real processes. It must end a spawned /bin/sleep with SIGKILL. It
 * must refuse this program itself, one of its threads and the leader of its own process group. It
 * must also refuse ids that name no single process (0, values that are negative as signed ids, ids
 * above the kernel's limit), and report the system's refusal for another user's process.
 * SleepingChild owns each spawned child and kills and reaps it on exit. Forked copies keep the
 * risky cases away from the test runner and report through their exit status.
 */
#include "tools/process_kill.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The current environment is handed to posix_spawn so the child inherits it.
extern char** environ;

namespace vone::tools {
namespace {

// A /bin/sleep child, killed and reaped when the test ends whatever happened.
class SleepingChild {
public:
    // On a spawn failure m_pid stays -1, which the tests catch with ASSERT_GT before using the
    // child.
    SleepingChild()
    {
        char arg0[] = "sleep";
        char arg1[] = "30";
        char* argv[] = { arg0, arg1, nullptr };
        if (::posix_spawn(&m_pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    SleepingChild(SleepingChild const&) = delete;
    SleepingChild& operator=(SleepingChild const&) = delete;
    // Killing and reaping here leaves no sleep process or zombie behind, even when an assertion
    // ends the test early.
    ~SleepingChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    // Waits at most five seconds for the child to end; returns its wait status.
    std::optional<int> wait_for_end()
    {
        // Polls every 5 ms until a five-second deadline.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Once reaped, the id may be given to another process, so it is cleared to keep
                // the destructor from signalling it.
                m_pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // waitpid with WNOHANG returns 0 only while the child is still alive.
    bool running() const
    {
        int status = 0;
        return m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

private:
    pid_t m_pid = -1;
};

// An id above the kernel's pid_max, so no process can hold it; it starts from 4194304 and takes
// the kernel's value when the file can be read.
std::uint32_t beyond_pid_max()
{
    std::uint32_t pid_max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
    return pid_max + 1;
}

TEST(KillProcess, KillsAnotherProcess)
{
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    auto const killed = kill_process(static_cast<std::uint32_t>(child.pid()));
    ASSERT_TRUE(killed) << killed.error().text;
    auto const status = child.wait_for_end();
    ASSERT_TRUE(status);
    // The child must have ended by a signal, and that signal must be SIGKILL.
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
}

// A thread's id from gettid differs from the process id, yet kill_process must still know it as
// this program.
TEST(KillProcess, RefusesThisProgramAndIdsOfNoProcess)
{
    // A second thread of this program, alive while the cases run.
    std::promise<pid_t> thread_id;
    std::promise<void> finish;
    std::thread helper([&] {
        // The thread publishes its id, then waits, so it stays alive until every case has run.
        thread_id.set_value(::gettid());
        finish.get_future().wait();
    });
    pid_t const helper_id = thread_id.get_future().get();

    struct Case {
        std::string_view label;
        std::uint64_t pid;
        std::string_view text;
    };
    // Cast to 32 bits and read as a signed id: 4294967295 becomes -1, which kill() takes as every
    // process, and 2147483648 becomes the most negative id. Zero names the caller's group; all of
    // these get the not-found text.
    Case const cases[] = {
        { "this process", static_cast<std::uint64_t>(::getpid()), "Impossible d’arrêter Velmarix Suite depuis lui-même." },
        { "a thread of this process", static_cast<std::uint64_t>(helper_id), "Impossible d’arrêter Velmarix Suite depuis lui-même." },
        { "0, which names the caller's group", 0, "Ce programme est déjà fermé ou introuvable." },
        { "-1 as seen by the system, every process", 4294967295u, "Ce programme est déjà fermé ou introuvable." },
        { "the lowest negative id", 2147483648u, "Ce programme est déjà fermé ou introuvable." },
        { "beyond the highest id the system gives", beyond_pid_max(), "Ce programme est déjà fermé ou introuvable." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        auto const refused = kill_process(static_cast<std::uint32_t>(c.pid));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, c.text);
    }

    // Releases the helper thread and joins it, because destroying a joinable std::thread would end
    // the program.
    finish.set_value();
    helper.join();
}

TEST(KillProcess, RefusesTheLeaderOfItsOwnProcessGroup)
{
    // Runs in a forked copy that joins the group of a sleeping child, so that a failing guard would end
    // only that child and not whatever leads the group of the test runner.
    pid_t const tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        // With the group set to 0, the spawned sleep starts a new process group whose id is its
        // own pid, so it is that group's leader.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        char arg0[] = "sleep";
        char arg1[] = "30";
        char* argv[] = { arg0, arg1, nullptr };
        pid_t leader = -1;
        // _exit ends the forked copy without running the exit handlers and stdio flushes it
        // inherited from the test runner.
        if (::posix_spawn(&leader, "/bin/sleep", nullptr, &attributes, argv, environ) != 0)
            ::_exit(2);
        int outcome = 3;
        // The copy joins the child's group, so the leader of the caller's own group is the
        // sleeping child; the check is skipped if the join did not take.
        if (::setpgid(0, leader) == 0 && ::getpgrp() == leader) {
            auto const refused = kill_process(static_cast<std::uint32_t>(leader));
            bool const text_ok = !refused && refused.error().text == "Impossible d’arrêter Velmarix Suite depuis lui-même.";
            int status = 0;
            // The child must still be alive: a refusal must come before any signal is sent.
            bool const still_running = ::waitpid(leader, &status, WNOHANG) == 0;
            outcome = text_ok && still_running ? 0 : 1;
        }
        ::kill(leader, SIGKILL);
        ::waitpid(leader, nullptr, 0);
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(KillProcess, ProcessOfAnotherUserIsRefusedBySystem)
{
    // Switching to another user needs root; otherwise the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);

    // A forked copy of this test drops to the unprivileged "nobody" and tries to end the root-owned child.
    pid_t const attempt = ::fork();
    ASSERT_GE(attempt, 0);
    if (attempt == 0) {
        // The group ids are dropped before the user id, because once the user is no longer root it
        // may not change its groups.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        auto const refused = kill_process(static_cast<std::uint32_t>(child.pid()));
        // The system refuses the signal, and kill_process turns that refusal into the French text
        // about insufficient rights.
        bool const ok = !refused && refused.error().text == "Droits insuffisants pour fermer ce processus système.";
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(attempt, &status, 0), attempt);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The root-owned child must have survived the refused attempt.
    EXPECT_TRUE(child.running());
}

} // namespace
} // namespace vone::tools
