// The windows of the program: the main window, extra application windows ("win_…") showing the
// embedded front end, and embedded web windows ("cloud_…") in a web context of their own. Owns the
// two web contexts, the program's URI schemes and the webview settings. GTK thread only.
#pragma once

#include "app_config.h"
#include "core/result.h"

#include <map>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vone::core {
class CommandBindings;
}

namespace vone::desktop {

class Bridge;

struct AppWindowRequest {
    std::string app_id;
    std::string title;
    std::string media_path;
    double start_sec = 0;
    bool compact = false;
};

class AppWindows {
public:
    // automation: the tests drive the program through WebKit's automation (WebKitWebDriver).
    AppWindows(AppConfig config, Bridge& bridge, std::string app_data_folder, bool automation);
    AppWindows(AppWindows const&) = delete;
    AppWindows& operator=(AppWindows const&) = delete;
    ~AppWindows();

    Result<void> open_main();
    // "Impossible d’ouvrir une nouvelle fenêtre : {}"
    Result<void> open_app_window(AppWindowRequest const& request);
    // Brings back the window of the entry when it exists; otherwise "URL invalide : {}" or
    // "Impossible d’ouvrir {} : {}".
    Result<void> open_cloud_window(std::string const& id, std::string const& title, std::string const& url);
    Result<void> set_always_on_top(std::string const& label, bool on_top);

    // Called when the last window has closed.
    void on_last_window_closed(void (*quit)());

private:
    struct Window;
    Result<GtkWidget*> create_window(std::string const& label, std::string const& title, int width, int height,
        int min_width, int min_height, WebKitWebView* view);
    WebKitWebView* create_app_view(std::string const& label, std::string const* launch_script);
    WebKitWebView* create_cloud_view();
    WebKitWebContext* app_context();
    WebKitWebContext* cloud_context();
    void forget(std::string const& label);

    AppConfig m_config;
    Bridge& m_bridge;
    std::string m_app_data_folder;
    bool m_automation = false;
    WebKitWebContext* m_app_context = nullptr;
    WebKitWebContext* m_cloud_context = nullptr;
    std::map<std::string, std::unique_ptr<Window>> m_windows;
    WebKitWebView* m_view_for_automation = nullptr;
    void (*m_quit)() = nullptr;
};

// Binds win_open_app_window, cloud_open_embedded and win_toggle_always_on_top to the windows that
// *windows points to once the application exists.
void bind_window_commands(core::CommandBindings& bindings, std::unique_ptr<AppWindows> const& windows);

} // namespace vone::desktop
