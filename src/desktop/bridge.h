// The command bridge between the pages and the back end: the page global window.__VONE_IPC__ (defined
// by a user script), the script-message handler that receives its calls, and the replies, which are
// always answered on the GTK thread and only while the calling webview still exists.
#pragma once

#include "core/byte_uploads.h"

#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace vone::core {
class Dispatcher;
}

namespace vone::desktop {

class Dialogs;

// Where the user script sends byte arguments, on the page's own origin.
inline constexpr std::string_view BYTES_PATH = "/ipc/bytes";

class Bridge {
public:
    Bridge(Dialogs& dialogs);
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    // Set once, before the first window opens.
    void set_dispatcher(core::Dispatcher* dispatcher) { m_dispatcher = dispatcher; }

    // Installs the page global and its handler in the content manager of a main or win_* window.
    // The handler answers only while the view shows a page of the program's own origin.
    void install(WebKitUserContentManager* manager);

    // The user script that defines window.__VONE_IPC__, alert, confirm and the link-click rule.
    std::string const& user_script() const { return m_user_script; }

    Dialogs& dialogs() const { return m_dialogs; }

    // A request of the user script to BYTES_PATH: opens an upload (cmd, key and size in the query) or
    // reads one piece of it (id and the piece's offset `at` in the query, the piece as the body). Answers with the bridge's
    // envelope. Only the top-level pages that may call commands, holding the token, are served.
    void receive_bytes(WebKitURISchemeRequest* request);

    // Hands files dropped on the view to its page as the window event "vone-native-drop".
    static void deliver_native_drop(WebKitWebView* view, std::string const& paths_json);

private:
    static int on_message(WebKitUserContentManager* manager, void* value, void* reply, void* self);
    void handle(WebKitWebView* view, void* value, void* reply);

    Dialogs& m_dialogs;
    core::Dispatcher* m_dispatcher = nullptr;
    std::string m_token; // known only to the user script of the top frame: other frames cannot call
    std::string m_user_script;
    core::ByteUploads m_uploads;
};

// The webview whose content manager this is, and its window label (set by the window manager).
void bind_manager_to_view(WebKitUserContentManager* manager, WebKitWebView* view);
std::string view_label(WebKitWebView* view);
void set_view_label(WebKitWebView* view, std::string const& label);
// True while the view shows a page of vone://localhost.
bool shows_own_page(WebKitWebView* view);

} // namespace vone::desktop
