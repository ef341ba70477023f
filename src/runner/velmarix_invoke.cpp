// velmarix-invoke: calls back-end commands the way a page does and prints each outcome as one JSON
// line. A tool for developers, tests and scripts; see help_text() for its forms.
#include "batch_session.h"
#include "commands/bind_all.h"
#include "core/byte_arrays.h"
#include "core/startup.h"
#include "main_loop.h"
#include "reply_line.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using vone::core::Json;

constexpr char const* HELP_TEXT = R"(usage: velmarix-invoke NAME ['JSON arguments'] [--startup-args ARG...]
       velmarix-invoke NAME - [--startup-args ARG...]
       velmarix-invoke --batch [--startup-args ARG...]
       velmarix-invoke --list
       velmarix-invoke --help

Calls back-end commands as a page does and prints each reply as one line of JSON,
{"ok":true,"value":...} or {"ok":false,"error":"..."}.

  NAME 'JSON'   calls NAME with these arguments (an object; none gives {}). Exits with 0 when
                the command succeeded, 1 when it answered with an error, 2 when the call
                itself could not be read.
  NAME -        the same, with the arguments read from standard input, whatever their size.
  --batch       reads one request per line on standard input,
                  {"id":1,"cmd":"store_get","args":{"key":"k","fallback":null}}
                and runs them all in this one process: commands that run in order do so, the
                others run at once. One line {"id":1,"ok":true,"value":...} or
                {"id":1,"ok":false,"error":"..."} is printed per request as soon as its reply
                comes. A line that is not a request gets an error line and the batch goes on.
                It ends once input has ended and every reply is out; what the commands started
                (servers, exports) lives until then.
  --list        prints the names of the commands that have a body.
  --startup-args ARG...
                what follows is read as the program's own command line (the file it opens).
)";

int usage()
{
    std::cerr << HELP_TEXT;
    return 2;
}

// Standard input read whole in large pieces: a stream iterator over std::cin takes it one character
// at a time, which costs more than the command itself for arguments of several megabytes.
std::string read_standard_input()
{
    std::string text;
    char buffer[65536];
    while (std::size_t const n = std::fread(buffer, 1, sizeof buffer, stdin))
        text.append(buffer, n);
    return text;
}

// Runs one call and waits for its reply, running what the commands post to the UI thread meanwhile.
vone::core::Reply call_once(vone::core::Dispatcher& dispatcher, vone::runner::MainLoop& loop, vone::core::CommandCall call)
{
    auto const name = call.name;
    std::optional<vone::core::Reply> reply;
    call.reply = [&reply, &loop](vone::core::Reply answer) {
        // The loop goes on until quit() has been called, so the reply is in place before run() returns.
        reply = std::move(answer);
        loop.quit();
    };
    if (!dispatcher.invoke(std::move(call)))
        return vone::core::Reply { false, vone::core::not_found_text(name) };
    loop.run();
    return std::move(*reply);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Every read and write goes through the C++ streams (the one C read, of "-", never meets std::cin),
    // so they need not stay in step with C's: in step, std::cin takes a batch line one character at a
    // time, which a line holding megabytes of byte values makes slower than the rest of the call.
    std::ios::sync_with_stdio(false);
    // Nor is std::cin tied to std::cout: reading the next line would then flush the replies from the
    // reading thread, beside the thread that writes them under its lock, and mix their lines. Each
    // reply is flushed where it is written.
    std::cin.tie(nullptr);
    // The program runs under the user's locale, which its toolkit sets; commands must behave the same
    // here, so the runner takes it too.
    std::setlocale(LC_ALL, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << HELP_TEXT;
        return 0;
    }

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
    if (args.empty() || args.size() > 2)
        return usage();
    bool const batch = args[0] == "--batch";
    if ((batch || args[0] == "--list") && args.size() != 1)
        return usage();

    // The arguments are read before anything is set up, so that a bad call leaves no trace.
    vone::core::CommandCall call;
    if (!batch && args[0] != "--list") {
        call.name = args[0];
        if (args.size() == 2) {
            call.args = vone::core::parse_with_byte_arrays(
                args[1] == "-" ? read_standard_input() : args[1], vone::core::ArgsAt::Root);
            if (call.args.is_discarded()) {
                std::cerr << "velmarix-invoke: the arguments are not JSON\n";
                return 2;
            }
        }
    }

    vone::core::prepare_application_data();
    vone::core::StartupFileState startup_file(
        vone::core::find_startup_file(static_cast<int>(startup_argv.size()), startup_argv.data()));
    vone::core::CommandBindings bindings;
    vone::bind_backend_commands(bindings, startup_file);

    if (args[0] == "--list") {
        for (auto const name : bindings.bound_names())
            std::cout << name << '\n';
        return 0;
    }

    vone::runner::MainLoop loop;
    vone::core::Dispatcher dispatcher(std::move(bindings), [&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
    if (batch) {
        vone::runner::run_batch(std::cin, std::cout, dispatcher, loop);
        return 0;
    }
    auto const reply = call_once(dispatcher, loop, std::move(call));
    std::cout << vone::runner::reply_line(reply) << std::endl;
    return reply.ok ? 0 : 1;
}
