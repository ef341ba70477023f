/*
 * Exercises ChildProcess and run_captured by starting real programs and checking several things:
 * the exit or signal status, both captured streams, the capture limit and tail mode, streamed
 * output, and timeouts that kill and reap. They also cover the descriptors and signal state the
 * child starts with and the error text when a program cannot start. The helpers read /proc to
 * confirm that a child is no longer ours once it has been reaped.
 */
#include "core/child_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using vone::core::ChildOptions;
using vone::core::ChildOutput;
using vone::core::ChildProcess;
using vone::core::Output;
using vone::core::run_captured;

namespace {

// The process ids that the kernel lists as children of any of our threads. A child that has been
// reaped no longer appears here; a zombie still does.
std::vector<pid_t> listed_children()
{
    // Reads the children file under every task of this process and gathers the ids listed in all
    // of them.
    std::vector<pid_t> pids;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        pid_t pid;
        while (in >> pid)
            pids.push_back(pid);
    }
    return pids;
}

void expect_fully_reaped(pid_t pid)
{
    int status = 0;
    // errno is cleared so that the check below sees what this waitpid set. A result of -1 with
    // ECHILD means the pid can no longer be waited for.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    auto const children = listed_children();
    EXPECT_EQ(std::count(children.begin(), children.end(), pid), 0);
}

} // namespace

TEST(ChildProcess, ReportsTheExitStatus)
{
    struct Case {
        std::string script;
        int code;
    };
    Case const cases[] = { { "exit 0", 0 }, { "exit 3", 3 }, { "exit 255", 255 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script);
        auto const output = run_captured("sh", { "-c", c.script }, 10s);
        ASSERT_TRUE(output) << output.error().text;
        EXPECT_TRUE(output->exited_with(c.code));
        EXPECT_EQ(output->success(), c.code == 0);
        EXPECT_FALSE(output->timed_out);
    }

    // The shell sends SIGTERM to itself, so the status records a signal rather than an exit code.
    auto const killed = run_captured("sh", { "-c", "kill -TERM $$" }, 10s);
    ASSERT_TRUE(killed);
    EXPECT_TRUE(WIFSIGNALED(killed->wait_status));
    EXPECT_EQ(WTERMSIG(killed->wait_status), SIGTERM);
    EXPECT_FALSE(killed->success());
}

TEST(ChildProcess, CapturesBothStreamsAndReadsNothingFromStandardInput)
{
    // cat reads the child's standard input. "done" directly after "to out" shows that cat got no
    // bytes there and ended, rather than waiting until the timeout.
    auto const output = run_captured("sh", { "-c", "printf 'to out\\n'; printf 'to err' >&2; cat; printf done" }, 10s);
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_EQ(output->standard_output, "to out\ndone");
    EXPECT_EQ(output->standard_error, "to err");
    EXPECT_FALSE(output->output_truncated);
    EXPECT_FALSE(output->error_truncated);

    ChildOptions discard;
    discard.standard_output = Output::Discard;
    auto const discarded = run_captured("sh", { "-c", "printf gone; printf kept >&2" }, 10s, discard);
    ASSERT_TRUE(discarded);
    EXPECT_EQ(discarded->standard_output, "");
    EXPECT_EQ(discarded->standard_error, "kept");
}

TEST(ChildProcess, ArgumentsReachTheChildUnchanged)
{
    // Quotes, a shell variable, operators, a glob, an empty string, a newline, an option-like
    // value and non-ASCII text. printf reuses [%s] for each argument, so an empty value gives [],
    // and any splitting or expansion would change the output.
    std::vector<std::string> const values = { "two words", "\"double\"", "'single'", "$HOME", "a;b|c&&d", "", "*",
        "line\nbreak", "-i", "été ✓" };
    std::vector<std::string> args = { "[%s]" };
    args.insert(args.end(), values.begin(), values.end());
    auto const output = run_captured("printf", args, 10s);
    ASSERT_TRUE(output) << output.error().text;
    std::string expected;
    for (auto const& value : values)
        expected += "[" + value + "]";
    EXPECT_EQ(output->standard_output, expected);
}

TEST(ChildProcess, KeepsAtMostTheCaptureLimitAndStillLetsTheChildFinish)
{
    ChildOptions options;
    // With a limit of 1000 bytes, the test expects exactly 1000 bytes kept and output_truncated
    // set, while head still ends successfully.
    options.capture_limit = 1000;
    // Four MiB is far more than a pipe holds: the child would block for ever if the excess were not read.
    auto const output = run_captured("head", { "-c", "4194304", "/dev/zero" }, 20s, options);
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_TRUE(output->success());
    EXPECT_EQ(output->standard_output.size(), 1000u);
    EXPECT_TRUE(output->output_truncated);
    EXPECT_FALSE(output->error_truncated);
}

TEST(ChildProcess, KillsAndReapsAChildThatRunsPastItsTimeout)
{
    auto child = ChildProcess::spawn("sleep", { "30" });
    ASSERT_TRUE(child) << child.error().text;
    pid_t const pid = child->pid();
    auto const started = std::chrono::steady_clock::now();
    // A 200 ms limit makes wait kill the 30-second sleep with SIGKILL and reap it. The 10 s bound
    // shows it did not wait for the sleep to end.
    auto const output = child->wait(200ms);
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(output->timed_out);
    EXPECT_FALSE(output->success());
    EXPECT_TRUE(WIFSIGNALED(output->wait_status));
    EXPECT_EQ(WTERMSIG(output->wait_status), SIGKILL);
    expect_fully_reaped(pid);
}

TEST(ChildProcess, DestructorKillsAndReapsARunningChild)
{
    pid_t pid = -1;
    {
        auto child = ChildProcess::spawn("sleep", { "30" });
        ASSERT_TRUE(child) << child.error().text;
        pid = child->pid();
        auto const children = listed_children();
        // Before the destructor runs, the child is listed once, so the later check shows that the
        // destructor reaped it.
        EXPECT_EQ(std::count(children.begin(), children.end(), pid), 1);
    }
    expect_fully_reaped(pid);
    EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(ChildProcess, GivesNoDescriptorOfOursToTheChild)
{
    // A descriptor opened without close-on-exec, as a careless library might.
    int const leaky = ::open("/dev/null", O_RDONLY);
    // Requiring at least 3 keeps the number clear of the standard streams the child gets anyway.
    ASSERT_GE(leaky, 3);
    // test -e exits with 1 when the path is missing, so exit 1 means this descriptor number is not
    // open in the child.
    auto const output = run_captured("test", { "-e", "/proc/self/fd/" + std::to_string(leaky) }, 10s);
    ::close(leaky);
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_TRUE(output->exited_with(1));
}

TEST(ChildProcess, FailsWithTheSystemTextWhenTheProgramCannotStart)
{
    auto const missing = run_captured("vone-no-such-program", {}, 10s);
    ASSERT_FALSE(missing);
    // The error text is the system's message for the errno followed by its number, and os_error
    // keeps the code itself.
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
    EXPECT_EQ(missing.error().os_error, ENOENT);

    // A path with "/" is started as it stands, without a search.
    char folder[] = "/tmp/vone-child-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::string const plain_file = std::string(folder) + "/data.txt";
    std::ofstream(plain_file) << "not a program\n";
    // Mode 0644 has no execute bit, so starting the file as a program fails with EACCES.
    std::filesystem::permissions(plain_file, std::filesystem::perms(0644));
    auto const not_executable = run_captured(plain_file, {}, 10s);
    // The folder is removed before the checks, so a failing assertion does not leave it behind.
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(not_executable);
    EXPECT_EQ(not_executable.error().text, "Permission denied (os error 13)");
}

TEST(ChildProcess, AChildWritingAMebibyteToEachPipeCompletes)
{
    std::string const script = "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; printf end >&2";
    {
        SCOPED_TRACE("both captured");
        auto const output = run_captured("sh", { "-c", script }, 20s);
        ASSERT_TRUE(output) << output.error().text;
        EXPECT_TRUE(output->success());
        EXPECT_EQ(output->standard_output.size(), 1048576u);
        EXPECT_EQ(output->standard_error.size(), 1048579u);
    }
    {
        SCOPED_TRACE("output streamed, only the tail of the error kept");
        ChildOptions options;
        // The caller reads streamed standard output through read_output until it returns 0, and
        // the error stream keeps only its last TAIL_LIMIT bytes.
        options.standard_output = Output::Stream;
        options.standard_error = Output::Tail;
        auto child = ChildProcess::spawn("sh", { "-c", script }, options);
        ASSERT_TRUE(child) << child.error().text;
        std::size_t streamed = 0;
        char buffer[8192];
        for (;;) {
            // sh holds standard output open until it ends, and it ends only after writing its
            // mebibyte to standard error. So this loop finishing depends on the error stream being
            // drained while it reads.
            auto const n = child->read_output(buffer);
            ASSERT_TRUE(n) << n.error().text;
            if (*n == 0)
                break;
            streamed += *n;
        }
        EXPECT_EQ(streamed, 1048576u);
        auto const output = child->wait();
        ASSERT_TRUE(output) << output.error().text;
        EXPECT_TRUE(output->success());
        EXPECT_EQ(output->standard_output, "");
        ASSERT_EQ(output->standard_error.size(), vone::core::TAIL_LIMIT);
        // The tail ends with the last zero bytes of the second head and then "end", so it keeps
        // the final bytes of the stream, not the first ones.
        EXPECT_TRUE(output->standard_error.ends_with(std::string(100, '\0') + "end"));
        EXPECT_TRUE(output->error_truncated);
    }
}

TEST(ChildProcess, TheTailOfAShortErrorStreamIsWhole)
{
    ChildOptions options;
    options.standard_error = Output::Tail;
    auto const output = run_captured("sh", { "-c", "printf 'first\\nlast' >&2" }, 10s, options);
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_EQ(output->standard_error, "first\nlast");
    EXPECT_FALSE(output->error_truncated);
}

TEST(ChildProcess, TheChildSeesOnlyItsStandardStreamsWhileWeHoldAListeningSocket)
{
    vone::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener.valid());
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    // And one without close-on-exec, as a careless library might leave it.
    vone::UniqueFd leaky(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(leaky.valid());

    // The shell's own descriptors are listed with standard error both captured and discarded. The
    // list must be exactly 0, 1 and 2, so neither socket reaches the child and no extra descriptor
    // appears for a discarded stream.
    for (auto const mode : { Output::Capture, Output::Discard }) {
        ChildOptions options;
        options.standard_error = mode;
        // The shell lists its own descriptors: exec'd straight from the spawn, it opens none itself.
        auto const output = run_captured("sh", { "-c", "ls /proc/$$/fd" }, 10s, options);
        ASSERT_TRUE(output) << output.error().text;
        EXPECT_EQ(output->standard_output, "0\n1\n2\n");
    }
}

TEST(ChildProcess, TheChildStartsWithDefaultSigpipeAndNoBlockedSignal)
{
    // Ignoring SIGPIPE and blocking a signal here must not carry over into the child.
    auto const previous = std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigset_t old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
    auto const output = run_captured("cat", { "/proc/self/status" }, 10s);
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    std::signal(SIGPIPE, previous);
    // The mask and the SIGPIPE disposition were restored before this first assertion, so a failure
    // cannot leave them changed for later tests.
    ASSERT_TRUE(output) << output.error().text;

    // Finds the line "Name:\t" in /proc/self/status and skips name.size() + 3 characters (the
    // newline, the name, the colon and the tab). It then parses the 16 hex digits that follow as a
    // signal bit mask.
    auto const field = [&](std::string const& name) {
        auto const at = output->standard_output.find("\n" + name + ":\t");
        EXPECT_NE(at, std::string::npos) << name;
        auto const start = at + name.size() + 3;
        return std::stoull(output->standard_output.substr(start, 16), nullptr, 16);
    };
    // Signal n is bit n - 1 of the mask, so this tests the SIGPIPE bit of the ignored set.
    EXPECT_EQ(field("SigIgn") & (1ULL << (SIGPIPE - 1)), 0u);
    EXPECT_EQ(field("SigBlk"), 0u);

    // And a writer into a closed pipe dies of the signal, as it would from a shell.
    ChildOptions options;
    options.standard_output = Output::Stream;
    // echo is built into sh. Once close_output closes our read end, the shell itself writes into a
    // pipe with no reader.
    auto child = ChildProcess::spawn("sh", { "-c", "while :; do echo line; done" }, options);
    ASSERT_TRUE(child) << child.error().text;
    char buffer[16];
    ASSERT_TRUE(child->read_output(buffer));
    child->close_output();
    auto const ended = child->wait(20s);
    ASSERT_TRUE(ended) << ended.error().text;
    EXPECT_FALSE(ended->timed_out);
    EXPECT_TRUE(WIFSIGNALED(ended->wait_status));
    EXPECT_EQ(WTERMSIG(ended->wait_status), SIGPIPE);
}

TEST(ChildProcess, AKilledChildIsKeptUntilReapedAndLeavesNoZombie)
{
    auto child = ChildProcess::spawn("sleep", { "30" });
    ASSERT_TRUE(child) << child.error().text;
    pid_t const pid = child->pid();
    // kill signals the child, and wait_for_exit waits for it to end without reaping it.
    ASSERT_TRUE(child->kill());
    ASSERT_TRUE(child->wait_for_exit());
    // Ended but not reaped: the id still names our zombie, so no other process can have taken it.
    EXPECT_EQ(::kill(pid, 0), 0);
    siginfo_t info {};
    // WNOWAIT leaves the child waitable, so this peek does not consume the status that wait()
    // reads next.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, pid);

    auto const output = child->wait();
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_TRUE(WIFSIGNALED(output->wait_status));
    EXPECT_EQ(WTERMSIG(output->wait_status), SIGKILL);
    expect_fully_reaped(pid);
    EXPECT_FALSE(child->kill()); // nothing left to signal
}

TEST(ChildProcess, WaitingForTheExitKeepsReadingTheErrorStream)
{
    // A child that writes more diagnostics than a pipe holds before it ends would never end if the
    // wait did not read them.
    auto child = ChildProcess::spawn("sh", { "-c", "head -c 1000000 /dev/zero >&2; exit 4" });
    ASSERT_TRUE(child) << child.error().text;
    // The error stream is captured whole here, all 1000000 bytes, so wait_for_exit is expected to
    // keep reading it while the child runs.
    ASSERT_TRUE(child->wait_for_exit());
    auto const output = child->wait();
    ASSERT_TRUE(output) << output.error().text;
    EXPECT_TRUE(output->exited_with(4));
    EXPECT_EQ(output->standard_error.size(), 1000000u);
}
