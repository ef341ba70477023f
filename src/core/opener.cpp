#include "opener.h"

#include "child_process.h"

#include <thread>

namespace vone::core {

std::string opener_argument(std::string const& path)
{
    if (!path.empty() && path.front() == '-')
        return "./" + path;
    return path;
}

bool open_with_system(std::string const& path)
{
    // Through the child-process kit: the opener and the programs it starts get default signal
    // handling (this process ignores SIGPIPE), /dev/null as input and no descriptor of ours.
    ChildOptions options;
    options.standard_output = Output::Inherit;
    options.standard_error = Output::Inherit;
    auto child = ChildProcess::spawn("xdg-open", { opener_argument(path) }, options);
    if (!child)
        return false;
    // The opener usually ends quickly, but it is never cut short: a waiting thread reaps it, so that
    // it does not linger as a zombie.
    std::thread([child = std::move(child).value()]() mutable { (void)child.wait(); }).detach();
    return true;
}

} // namespace vone::core
