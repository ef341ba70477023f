// Calls the command runner velmarix-invoke as a separate process, as the integration tests reach
// the commands. The including test target defines VELMARIX_INVOKE as the runner's path.
#pragma once

#include "core/child_process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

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

} // namespace vone::test
