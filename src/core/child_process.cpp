#include "child_process.h"

#include "c_handle.h"
#include "sys.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vone::core {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

Result<Pipe> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return sys::os_error(errno);
    return Pipe { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

bool uses_pipe(Output mode) { return mode != Output::Discard && mode != Output::Inherit; }

// Points one standard stream of the child at a pipe's write end or at /dev/null. The dup2 made in
// the child clears close-on-exec on the copy only, so our own descriptor stays private to us.
int route_stream(posix_spawn_file_actions_t* actions, Output mode, std::optional<Pipe> const& pipe, int target)
{
    if (uses_pipe(mode))
        return ::posix_spawn_file_actions_adddup2(actions, pipe->write_end.get(), target);
    if (mode == Output::Inherit)
        return 0;
    return ::posix_spawn_file_actions_addopen(actions, target, "/dev/null", O_WRONLY, 0);
}

pid_t reap(pid_t pid, int& status) noexcept
{
    pid_t result;
    do
        result = ::waitpid(pid, &status, 0);
    while (result < 0 && errno == EINTR);
    return result;
}

ssize_t read_retrying(int fd, char* buffer, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Keeps what one read returns: the first bytes up to the limit (Capture) or the last TAIL_LIMIT bytes
// (Tail). What is not kept is still read, so the child is never left blocked on a full pipe. Returns
// false at end of stream, after closing the descriptor.
Result<bool> drain_once(UniqueFd& fd, std::string& into, bool& truncated, Output mode, std::size_t limit)
{
    char buffer[65536];
    ssize_t const n = read_retrying(fd.get(), buffer, sizeof buffer);
    if (n < 0)
        return sys::os_error(errno);
    if (n == 0) {
        fd.reset();
        if (mode == Output::Tail && into.size() > TAIL_LIMIT) {
            into.erase(0, into.size() - TAIL_LIMIT);
            truncated = true;
        }
        return false;
    }
    auto const size = static_cast<std::size_t>(n);
    if (mode == Output::Tail) {
        into.append(buffer, size);
        // Trimming only once twice the tail has gathered keeps the cost of the moves linear.
        if (into.size() > 2 * TAIL_LIMIT) {
            into.erase(0, into.size() - TAIL_LIMIT);
            truncated = true;
        }
        return true;
    }
    auto const room = limit - std::min(limit, into.size());
    auto const kept = std::min(room, size);
    into.append(buffer, kept);
    if (kept < size)
        truncated = true;
    return true;
}

Result<void> poll_retrying(pollfd* fds, nfds_t count, int timeout_ms)
{
    while (::poll(fds, count, timeout_ms) < 0) {
        if (errno != EINTR)
            return sys::os_error(errno);
    }
    return {};
}

} // namespace

bool ChildOutput::exited_with(int code) const
{
    return !timed_out && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code;
}

Result<ChildProcess> ChildProcess::spawn(std::string const& program, std::vector<std::string> const& args,
    ChildOptions const& options)
{
    if (options.standard_error == Output::Stream)
        return sys::os_error(EINVAL);
    // The child would read each argument only up to a NUL byte: a path holding one would name
    // another file than the one given.
    auto const holds_nul = [](std::string const& text) { return text.find('\0') != std::string::npos; };
    if (holds_nul(program) || std::any_of(args.begin(), args.end(), holds_nul))
        return sys::os_error(ENOENT);
    std::optional<Pipe> output_pipe;
    std::optional<Pipe> error_pipe;
    if (uses_pipe(options.standard_output))
        output_pipe = VONE_TRY(make_pipe());
    if (uses_pipe(options.standard_error))
        error_pipe = VONE_TRY(make_pipe());

    posix_spawn_file_actions_t actions;
    if (int const error = ::posix_spawn_file_actions_init(&actions); error != 0)
        return sys::os_error(error);
    auto actions_guard = ScopeExit([&] { ::posix_spawn_file_actions_destroy(&actions); });
    posix_spawnattr_t attributes;
    if (int const error = ::posix_spawnattr_init(&attributes); error != 0)
        return sys::os_error(error);
    auto attributes_guard = ScopeExit([&] { ::posix_spawnattr_destroy(&attributes); });

    // Every descriptor of ours is close-on-exec already; closing from 3 up keeps a descriptor that some
    // library opened without the flag from leaking into the child all the same.
    int error = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0)
        error = route_stream(&actions, options.standard_output, output_pipe, 1);
    if (error == 0)
        error = route_stream(&actions, options.standard_error, error_pipe, 2);
    if (error == 0)
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with no blocked signals and with SIGPIPE at its default, whatever this process
    // chose for itself: a program writing into a closed pipe should end, as it would from a shell.
    sigset_t empty_mask;
    sigset_t default_signals;
    sigemptyset(&empty_mask);
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    if (error == 0)
        error = ::posix_spawnattr_setsigmask(&attributes, &empty_mask);
    if (error == 0)
        error = ::posix_spawnattr_setsigdefault(&attributes, &default_signals);
    if (error == 0)
        error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error != 0)
        return sys::os_error(error);

    std::vector<std::string> arguments;
    arguments.reserve(args.size() + 1);
    arguments.push_back(program);
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ChildProcess child;
    bool const search_path = program.find('/') == std::string::npos;
    error = search_path ? ::posix_spawnp(&child.m_pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                        : ::posix_spawn(&child.m_pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (error != 0) {
        child.m_pid = -1;
        return sys::os_error(error);
    }

    // glibc 2.36 declares pidfd_open without C linkage, so the system call is made directly. A pidfd
    // is always close-on-exec.
    int const pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.m_pid, 0));
    if (pidfd < 0)
        return sys::os_error(errno); // the child is killed and reaped as it goes out of scope
    child.m_pidfd = UniqueFd(pidfd);
    if (output_pipe)
        child.m_output = std::move(output_pipe->read_end);
    if (error_pipe)
        child.m_error = std::move(error_pipe->read_end);
    child.m_output_mode = options.standard_output;
    child.m_error_mode = options.standard_error;
    child.m_capture_limit = options.capture_limit;
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_pidfd(std::move(other.m_pidfd))
    , m_output(std::move(other.m_output))
    , m_error(std::move(other.m_error))
    , m_output_mode(other.m_output_mode)
    , m_error_mode(other.m_error_mode)
    , m_capture_limit(other.m_capture_limit)
    , m_error_text(std::move(other.m_error_text))
    , m_error_truncated(other.m_error_truncated)
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        kill_and_reap();
        m_pid = std::exchange(other.m_pid, -1);
        m_pidfd = std::move(other.m_pidfd);
        m_output = std::move(other.m_output);
        m_error = std::move(other.m_error);
        m_output_mode = other.m_output_mode;
        m_error_mode = other.m_error_mode;
        m_capture_limit = other.m_capture_limit;
        m_error_text = std::move(other.m_error_text);
        m_error_truncated = other.m_error_truncated;
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() noexcept
{
    if (m_pid <= 0)
        return;
    // Until it is reaped the child cannot be replaced by another process with the same id, so this
    // signal reaches the right process even if it has already ended.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    reap(m_pid, status);
    m_pid = -1;
}

Result<ChildOutput> ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout)
{
    if (m_pid <= 0)
        return sys::os_error(ECHILD);
    auto const deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    ChildOutput result;
    result.standard_error = std::move(m_error_text);
    result.error_truncated = m_error_truncated;
    m_error_text.clear();
    m_error_truncated = false;
    auto const output_mode = m_output_mode == Output::Stream ? Output::Capture : m_output_mode;
    bool reaped = false;

    while (!reaped || m_output.valid() || m_error.valid()) {
        int wait_ms = -1;
        if (deadline) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                result.timed_out = true;
                if (!reaped) {
                    ::kill(m_pid, SIGKILL);
                    reap(m_pid, result.wait_status);
                    m_pid = -1;
                }
                m_output.reset();
                m_error.reset();
                break;
            }
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }

        pollfd fds[3];
        nfds_t count = 0;
        auto const watch = [&](UniqueFd const& fd) {
            if (fd.valid())
                fds[count++] = pollfd { fd.get(), POLLIN, 0 };
        };
        watch(m_output);
        watch(m_error);
        if (!reaped)
            watch(m_pidfd);
        if (::poll(fds, count, wait_ms) < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == m_output.get()) {
                VONE_TRY(drain_once(m_output, result.standard_output, result.output_truncated, output_mode,
                    m_capture_limit));
            } else if (fds[i].fd == m_error.get()) {
                VONE_TRY(drain_once(m_error, result.standard_error, result.error_truncated, m_error_mode,
                    m_capture_limit));
            } else {
                if (reap(m_pid, result.wait_status) < 0)
                    return sys::os_error(errno);
                m_pid = -1;
                reaped = true;
            }
        }
    }
    m_pidfd.reset();
    return result;
}

Result<void> ChildProcess::drain_error_once()
{
    VONE_TRY(drain_once(m_error, m_error_text, m_error_truncated, m_error_mode, m_capture_limit));
    return {};
}

Result<std::size_t> ChildProcess::read_output(std::span<char> buffer)
{
    if (!m_output.valid() || buffer.empty())
        return std::size_t { 0 };
    for (;;) {
        pollfd fds[2] = { { m_output.get(), POLLIN, 0 }, { m_error.get(), POLLIN, 0 } };
        VONE_TRY_VOID(poll_retrying(fds, m_error.valid() ? 2 : 1, -1));
        if (m_error.valid() && fds[1].revents != 0)
            VONE_TRY_VOID(drain_error_once());
        if (fds[0].revents == 0)
            continue;
        ssize_t const n = read_retrying(m_output.get(), buffer.data(), buffer.size());
        if (n < 0)
            return sys::os_error(errno);
        if (n == 0)
            m_output.reset();
        return static_cast<std::size_t>(n);
    }
}

Result<void> ChildProcess::kill(int signal)
{
    if (m_pid <= 0)
        return sys::os_error(ESRCH);
    if (::kill(m_pid, signal) != 0)
        return sys::os_error(errno);
    return {};
}

Result<void> ChildProcess::wait_for_exit()
{
    if (m_pid <= 0)
        return sys::os_error(ECHILD);
    // The pidfd becomes readable when the child ends, and reading its state from it reaps nothing.
    for (;;) {
        pollfd fds[2] = { { m_pidfd.get(), POLLIN, 0 }, { m_error.get(), POLLIN, 0 } };
        VONE_TRY_VOID(poll_retrying(fds, m_error.valid() ? 2 : 1, -1));
        if (fds[0].revents != 0)
            return {};
        if (m_error.valid() && fds[1].revents != 0)
            VONE_TRY_VOID(drain_error_once());
    }
}

Result<ChildOutput> run_captured(std::string const& program, std::vector<std::string> const& args,
    std::chrono::milliseconds timeout, ChildOptions const& options)
{
    auto child = VONE_TRY(ChildProcess::spawn(program, args, options));
    return child.wait(timeout);
}

} // namespace vone::core
