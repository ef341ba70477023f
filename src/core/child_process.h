// ChildProcess: one outside program (ffmpeg, mostly) started from an explicit argument list, never
// through a shell, and owned until it has been reaped.
#pragma once

#include "result.h"
#include "unique_fd.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vone::core {

// What becomes of one output stream of the child.
enum class Output {
    Capture, // a pipe whose first bytes are kept in memory, up to the capture limit
    Tail,    // a pipe of which only the last TAIL_LIMIT bytes are kept (the end of a long log)
    Stream,  // standard output only: a pipe that the owner reads with read_output while the child runs
    Discard, // /dev/null
    Inherit, // the stream of this process, as a detached helper (the desktop opener) writes to it
};

// A stuck or chatty child must not fill our memory: each captured stream keeps at most this many
// bytes; what follows is read and dropped so that the child never blocks on a full pipe.
inline constexpr std::size_t DEFAULT_CAPTURE_LIMIT = 16 * 1024 * 1024;
// What a Tail stream keeps: enough for the last lines of a diagnostic report.
inline constexpr std::size_t TAIL_LIMIT = 64 * 1024;

struct ChildOptions {
    Output standard_output = Output::Capture;
    Output standard_error = Output::Capture; // Stream is not offered for standard error
    std::size_t capture_limit = DEFAULT_CAPTURE_LIMIT; // per Capture stream
};

struct ChildOutput {
    int wait_status = 0; // as waitpid reports it
    std::string standard_output;
    std::string standard_error;
    bool output_truncated = false; // bytes were dropped (after the limit, or before the tail)
    bool error_truncated = false;
    bool timed_out = false; // the child was killed because it ran past its time limit

    bool exited_with(int code) const;
    bool success() const { return exited_with(0); }
};

class ChildProcess {
public:
    // Starts program with args (argv[0] is the program text itself). A program without "/" is looked
    // up on PATH. Standard input is /dev/null; the child gets no descriptor of ours beyond 0, 1 and 2.
    // Fails with the system's error text when the program cannot be started.
    static Result<ChildProcess> spawn(std::string const& program, std::vector<std::string> const& args,
        ChildOptions const& options = {});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    // A child still running is killed with SIGKILL and reaped here, so none outlives its owner.
    ~ChildProcess();

    pid_t pid() const { return m_pid; }

    // Stream mode: blocks until the child writes to its standard output and returns how many bytes were
    // put in buffer, 0 at the end of the stream. A captured standard error is read meanwhile, so the
    // child never stalls on it. Errors are the system's error text of a failing poll or read.
    Result<std::size_t> read_output(std::span<char> buffer);

    // Our end of a Stream output, for a caller that waits on it together with other descriptors (poll)
    // and reads it itself; -1 for other modes or once closed.
    int output_fd() const { return m_output.get(); }

    // Closes our end of a Stream output: a child that writes on gets SIGPIPE and ends.
    void close_output() { m_output.reset(); }

    // Sends a signal with kill(2) while the child has not been reaped. The id cannot belong to another
    // process before then, so this never reaches a stranger.
    Result<void> kill(int signal = SIGKILL);

    // Blocks until the child has ended, without reaping it: its id stays reserved until wait(), so
    // whoever holds a copy of the id can still signal it safely until it is told to forget it. A captured
    // standard error is read meanwhile; a Stream output is left alone.
    Result<void> wait_for_exit();

    // Reads the captured streams to their end and reaps the child (a Stream output still open is read
    // like a Capture one). With a timeout, a child still running (or still holding its pipes open) when
    // it expires is killed and reaped, and the result says timed_out with whatever was captured until
    // then. Errors are the system's error text of a failing poll, read or wait.
    Result<ChildOutput> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    ChildProcess() = default;
    void kill_and_reap() noexcept;
    Result<void> drain_error_once();

    pid_t m_pid = -1; // -1 once reaped
    UniqueFd m_pidfd; // readable when the child has exited
    UniqueFd m_output;
    UniqueFd m_error;
    Output m_output_mode = Output::Capture;
    Output m_error_mode = Output::Capture;
    std::size_t m_capture_limit = DEFAULT_CAPTURE_LIMIT;
    // What a Capture or Tail standard error has given so far, before wait() hands it over.
    std::string m_error_text;
    bool m_error_truncated = false;
};

// Starts the program, captures both streams and waits for it, at most for timeout.
Result<ChildOutput> run_captured(std::string const& program, std::vector<std::string> const& args,
    std::chrono::milliseconds timeout, ChildOptions const& options = {});

} // namespace vone::core
