// velmarix-invoke: calls one back-end command the way a page does and prints the outcome as one
// JSON line, {"ok":true,"value":…} or {"ok":false,"error":"…"}. A tool for developers and tests.
//
//   velmarix-invoke NAME ['JSON arguments'] [--startup-args ARG...]
//   velmarix-invoke --list
#include "commands/bind_all.h"
#include "core/startup.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using vone::core::Json;

// Stands in for the toolkit's main loop: functions posted to the "UI thread" run on main().
class MainLoop {
public:
    void post(std::function<void()> fn)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(fn));
        m_wake.notify_one();
    }

    // Runs posted functions until the reply has arrived.
    vone::core::Reply run_until_reply()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_reply || !m_queue.empty(); });
            if (m_reply)
                return std::move(*m_reply);
            auto fn = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    void set_reply(vone::core::Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
        m_wake.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::optional<vone::core::Reply> m_reply;
};

int usage()
{
    std::cerr << "usage: velmarix-invoke NAME ['JSON arguments'] [--startup-args ARG...]\n"
                 "       velmarix-invoke --list\n";
    return 2;
}

void print_line(Json const& line) { std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl; }

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();

    // Everything after --startup-args is read like the program's own command line.
    std::vector<char const*> startup_argv { argv[0] };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--startup-args") {
            for (std::size_t k = i + 1; k < args.size(); ++k)
                startup_argv.push_back(argv[1 + k]);
            args.resize(i);
            break;
        }
    }

    vone::core::prepare_application_data();
    vone::core::StartupFileState startup_file(
        vone::core::find_startup_file(static_cast<int>(startup_argv.size()), startup_argv.data()));
    vone::core::CommandBindings bindings;
    vone::bind_backend_commands(bindings, startup_file);

    if (args.size() == 1 && args[0] == "--list") {
        for (auto const name : bindings.bound_names())
            std::cout << name << '\n';
        return 0;
    }
    if (args.empty() || args.size() > 2)
        return usage();

    vone::core::CommandCall call;
    call.name = args[0];
    if (args.size() == 2) {
        call.args = Json::parse(args[1], nullptr, false);
        if (call.args.is_discarded()) {
            std::cerr << "velmarix-invoke: the arguments are not JSON\n";
            return 2;
        }
    }

    MainLoop loop;
    call.reply = [&loop](vone::core::Reply reply) { loop.set_reply(std::move(reply)); };
    vone::core::Reply reply;
    {
        vone::core::Dispatcher dispatcher(std::move(bindings), [&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
        if (!dispatcher.invoke(std::move(call)))
            reply = vone::core::Reply { false, vone::core::not_found_text(args[0]) };
        else
            reply = loop.run_until_reply();
    }
    // The value is printed as the page receives it, members in reply order.
    if (reply.ok)
        std::cout << "{\"ok\":true,\"value\":" << reply.payload << "}" << std::endl;
    else
        print_line(Json { { "ok", false }, { "error", reply.payload } });
    return reply.ok ? 0 : 1;
}
