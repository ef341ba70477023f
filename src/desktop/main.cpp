// velmarix-suite: the program. Start-up runs once on the main thread in a fixed order, then the GTK
// main loop runs until the last window has closed.
#include "app_config.h"
#include "app_windows.h"
#include "bridge.h"
#include "clipboard.h"
#include "commands/bind_all.h"
#include "core/dispatcher.h"
#include "core/startup.h"
#include "core/startup_file.h"
#include "core/store.h"
#include "dialogs.h"
#include "ui_thread.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

namespace {

using namespace vone;

constexpr std::size_t CONFIG_STACK_SIZE = 8 * 1024 * 1024;
constexpr int STARTUP_FAILURE = 101;

[[noreturn]] void fail_startup(std::string const& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(STARTUP_FAILURE);
}

// Test automation is on only when both the environment and the command line ask for it.
bool automation_requested(int argc, char** argv)
{
    char const* flag = std::getenv("VELMARIX_TEST_AUTOMATION");
    if (!flag || std::string_view(flag) != "1")
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation")
            return true;
    }
    return false;
}

struct ConfigThread {
    std::optional<desktop::AppConfig> config;
};

void* context_thread_body(void* data)
{
    auto* state = static_cast<ConfigThread*>(data);
    try {
        state->config = desktop::generate_context();
    } catch (...) {
        state->config.reset();
    }
    return nullptr;
}

// The configuration is built on a thread with an 8 MiB stack, joined at once.
desktop::AppConfig build_configuration()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, CONFIG_STACK_SIZE);
    ConfigThread state;
    pthread_t thread;
    int const created = pthread_create(&thread, &attributes, context_thread_body, &state);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        fail_startup(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    pthread_join(thread, nullptr);
    if (!state.config)
        fail_startup("the generated configuration failed during its creation");
    return std::move(*state.config);
}

int run(int argc, char** argv)
{
    // Steps 1 to 3: the data folder, the settings and the one-time file-association registration.
    core::prepare_application_data();
    // Step 4: the startup file, before GTK takes its own options out of the command line.
    auto startup_file = core::find_startup_file(argc, argv);
    bool const automation = automation_requested(argc, argv);

    // Step 5: the file-dialog service and the opener (reached through the bridge).
    desktop::Dialogs dialogs(automation ? desktop::ScriptedDialogs::from_environment() : nullptr);
    desktop::Bridge bridge(dialogs);
    // Step 6: the startup-file state.
    core::StartupFileState startup_state(std::move(startup_file));
    // Step 7: the command handler with every body that exists, the window commands included.
    std::unique_ptr<desktop::AppWindows> windows;
    core::CommandBindings bindings;
    bind_backend_commands(bindings, startup_state);
    desktop::bind_window_commands(bindings, windows);
    desktop::bind_clipboard_commands(bindings);
    // The dispatcher is left to the end of the process: a command still running when the last
    // window closes must not hold the exit.
    auto* dispatcher = new core::Dispatcher(std::move(bindings), desktop::run_on_ui);
    bridge.set_dispatcher(dispatcher);

    // Step 8: the configuration.
    auto config = build_configuration();

    // Step 9: the application and its main loop.
    if (!gtk_init_check(&argc, &argv)) {
        char const* display = std::getenv("DISPLAY");
        fail_startup(std::string("Erreur démarrage Velmarix One GTK: cannot open display: ") + (display ? display : ""));
    }
    g_set_prgname(config.package_name.c_str());
    g_set_application_name(config.product_name.c_str());
    windows = std::make_unique<desktop::AppWindows>(std::move(config), bridge, core::app_data_dir(), automation);
    windows->on_last_window_closed([] { gtk_main_quit(); });
    if (auto opened = windows->open_main(); !opened)
        fail_startup("Erreur démarrage Velmarix One GTK: " + opened.error().text);
    gtk_main();

    // The windows are gone; tearing the web contexts down lets WebKit's processes write what they hold
    // (local storage) before the process ends.
    windows.reset();
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

int app_main(int argc, char** argv) { return run(argc, argv); }

} // namespace

int main(int argc, char** argv)
{
    // A write to a socket or pipe whose reader has gone must fail with EPIPE, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    return app_main(argc, argv);
}
