/*
 * Creates and tracks the program's GTK windows, each holding one WebKit view, keyed by label in
 * m_windows. App views share one lazily made web context that serves the program's schemes and
 * keeps data and cache under the identifier's folders. Cloud views share a second context whose
 * folders lie under cloud-sites. Every view gets permission, new-window and close handlers; app
 * views also get the bridge's scripts, print hooks, an optional launch script and native drop
 * forwarding. A window's destroy handler removes its entry, and the last removal calls the quit
 * callback.
 */
#include "app_windows.h"

#include "bridge.h"
#include "dialogs.h"
#include "core/dispatcher.h"
#include "core/fill.h"
#include "core/opener.h"
#include "glib_handles.h"
#include "icon_32_rgba.h"
#include "schemes.h"
#include "scripted_print.h"
#include "window_rules.h"

#include <chrono>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace vone::desktop {

namespace {

constexpr char const* PAGE_URL = "vone://localhost/index.html";

// WebKit features that are off by default and that the views use.
constexpr char const* EXTRA_FEATURES[] = {
    "CanvasFilters",                       // ctx.filter in the photo tools
    "AllowsPictureInPictureMediaPlayback", // picture-in-picture of the players
};

// A null sub ends the list, so only base and identifier are joined then. GCharPtr frees the glib
// string after it is copied into the returned string.
std::string data_folder(char const* base, std::string const& identifier, char const* sub = nullptr)
{
    GCharPtr path(g_build_filename(base, identifier.c_str(), sub, nullptr));
    return path.get();
}

// Returns a new settings object the caller owns; create_app_view drops it once the view holds it.
// Console messages go to stdout only under automation, and developer tools stay off.
WebKitSettings* app_settings(bool automation)
{
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    webkit_settings_set_enable_html5_local_storage(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    // Each feature WebKit knows is compared by identifier with EXTRA_FEATURES, so a wanted name
    // this WebKit lacks is silently skipped.
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        for (auto const* wanted : EXTRA_FEATURES) {
            if (g_strcmp0(webkit_feature_get_identifier(feature), wanted) == 0)
                webkit_settings_set_feature_enabled(settings, feature, TRUE);
        }
    }
    webkit_feature_list_unref(features);
    return settings;
}

// Microphone, device list and clipboard for our own pages; nothing for anyone else.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    // A request is our own only when the view's label may use app services and the view now shows
    // our own page. Any other view has every request denied.
    bool const own = may_use_app_services(view_label(view)) && shows_own_page(view);
    bool allow = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Audio only: a request that also asks for camera or screen is denied whole.
        allow = own && webkit_user_media_permission_is_for_audio_device(media)
            && !webkit_user_media_permission_is_for_video_device(media)
            && !webkit_user_media_permission_is_for_display_device(media);
    } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        allow = own;
    }
    if (allow)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    // TRUE tells WebKit the request is handled, so its default handling does not run.
    return TRUE;
}

// No page opens windows of its own: links for a new window go to the desktop (the page's link rule),
// the program's windows come from its commands. A link that the page's rule cannot see (one inside
// a sandboxed message frame, where no script runs) asks for a new window: when the user clicked it
// in one of our own windows and its address is one the opener takes, the desktop opens it. Nothing
// ever opens inside a window of ours.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // FALSE leaves ordinary navigations and responses to WebKit.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    char const* uri = action ? webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)) : nullptr;
    bool const own = may_use_app_services(view_label(view)) && shows_own_page(view);
    // All four checks must pass: own view, an address, a user click and an address the opener
    // takes. Otherwise the link is dropped without a trace.
    if (own && uri && webkit_navigation_action_is_user_gesture(action) && opener_url_allowed(uri))
        core::open_with_system(uri);
    // Ignored even after the desktop opened it, so no new view is ever created.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Files dropped on the webview: WebKit gives the page File objects without paths, so the paths of the
// drop are handed to the page as well, as the event "vone-native-drop".
struct DropState {
    // The drag whose data came last; on_drag_drop sends only when the drop belongs to this same
    // context.
    GdkDragContext* context = nullptr;
    nlohmann::json paths = nlohmann::json::array();
};

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
    gpointer user_data)
{
    auto* state = static_cast<DropState*>(user_data);
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris)
        return;
    // g_filename_from_uri returns null for a URI that is not a local file, which is left out, so a
    // drop of web links alone sends nothing.
    nlohmann::json paths = nlohmann::json::array();
    for (gchar** uri = uris; *uri; ++uri) {
        GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (path)
            paths.push_back(path.get());
    }
    g_strfreev(uris);
    state->context = context;
    state->paths = std::move(paths);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint, gpointer user_data)
{
    auto* state = static_cast<DropState*>(user_data);
    // Sent as compact JSON text; invalid UTF-8 in a path is replaced rather than thrown on.
    if (state->context == context && !state->paths.empty())
        Bridge::deliver_native_drop(WEBKIT_WEB_VIEW(widget),
            state->paths.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Reset after every drop, so a later drop with no fresh data never resends old paths.
    state->context = nullptr;
    state->paths = nlohmann::json::array();
    return FALSE; // WebKit goes on with the page's own drop
}

// A page (or the test driver) that closes its window: the window goes, like a user's close.
void on_view_close(WebKitWebView* view, gpointer)
{
    // A view not placed in a window is its own toplevel, so the check keeps it from being
    // destroyed here.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top))
        gtk_widget_destroy(top);
}

std::int64_t now_ms()
{
    // Milliseconds since the epoch, used to build app window labels.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// GTK's window owns the view as its child; the struct only keeps the two pointers.
struct AppWindows::Window {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

AppWindows::AppWindows(AppConfig config, Bridge& bridge, std::string app_data_folder, bool automation)
    : m_config(std::move(config))
    , m_bridge(bridge)
    , m_app_data_folder(std::move(app_data_folder))
    , m_automation(automation)
{
    // The pixbuf reads ICON_32_RGBA in place as 32×32 RGBA with 128-byte rows and no destroy
    // function. GObj releases this reference at scope end.
    GObj<GdkPixbuf> icon = GObj<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(ICON_32_RGBA, GDK_COLORSPACE_RGB, TRUE, 8,
        32, 32, 32 * 4, nullptr, nullptr));
    gtk_window_set_default_icon(icon.get());
}

AppWindows::~AppWindows()
{
    for (auto& [label, window] : m_windows) {
        // Handlers with this object as data are cut first, so destroying the window neither calls
        // forget while m_windows is iterated nor m_quit during teardown.
        g_signal_handlers_disconnect_matched(window->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gtk_widget_destroy(window->window);
    }
    m_windows.clear();
    // The contexts go after the windows, whose views used them.
    if (m_cloud_context)
        g_object_unref(m_cloud_context);
    if (m_app_context)
        g_object_unref(m_app_context);
}

void AppWindows::on_last_window_closed(void (*quit)()) { m_quit = quit; }

// Made on first call and kept until destruction, so all app views share storage and schemes.
WebKitWebContext* AppWindows::app_context()
{
    if (m_app_context)
        return m_app_context;
    auto const data = data_folder(g_get_user_data_dir(), m_config.identifier);
    auto const cache = data_folder(g_get_user_cache_dir(), m_config.identifier);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    m_app_context = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds the manager now, so this reference is dropped.
    g_object_unref(manager);
    // Schemes are registered once, before any view of this context loads a page.
    register_schemes(m_app_context, m_config, m_app_data_folder, m_bridge);
    if (m_automation) {
        webkit_web_context_set_automation_allowed(m_app_context, TRUE);
        g_signal_connect(m_app_context, "automation-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                auto* windows = static_cast<AppWindows*>(self);
                WebKitApplicationInfo* info = webkit_application_info_new();
                webkit_application_info_set_name(info, windows->m_config.package_name.c_str());
                webkit_application_info_set_version(info, 1, 0, 29);
                webkit_automation_session_set_application_info(session, info);
                webkit_application_info_unref(info);
                // The session drives the main window, which exists already.
                g_signal_connect(session, "create-web-view",
                    G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                        // The session gets the view open_main stored, so open_main must have run
                        // before a session asks for a view.
                        return static_cast<AppWindows*>(self)->m_view_for_automation;
                    }),
                    self);
            }),
            this);
    }
    return m_app_context;
}

// No schemes and no automation here, so cloud pages cannot reach the program's own addresses.
WebKitWebContext* AppWindows::cloud_context()
{
    if (m_cloud_context)
        return m_cloud_context;
    // Cloud sites keep their sign-in between runs, apart from the program's own pages and schemes.
    auto const data = data_folder(g_get_user_data_dir(), m_config.identifier, "cloud-sites");
    auto const cache = data_folder(g_get_user_cache_dir(), m_config.identifier, "cloud-sites");
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    m_cloud_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return m_cloud_context;
}

WebKitWebView* AppWindows::create_app_view(std::string const& label, std::string const* launch_script)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitSettings* settings = app_settings(m_automation);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_context(), "user-content-manager",
        manager, "settings", settings, "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    // The view holds the settings now.
    g_object_unref(settings);
    set_view_label(view, label);
    // The manager is tied to the view before the bridge installs its handlers into it.
    bind_manager_to_view(manager, view);
    m_bridge.install(manager);
    // Print by script only when the dialogs provide a scripted printer.
    if (auto* scripted = m_bridge.dialogs().scripted())
        print_by_script(view, manager, *scripted);
    if (launch_script) {
        // The launch script runs only in the top frame of the program's own pages, before the
        // page's scripts.
        char const* allowed[] = { "vone://localhost/*", nullptr };
        WebKitUserScript* script = webkit_user_script_new(launch_script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
    g_object_unref(manager); // the view holds it

    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    // Each view gets its own DropState. The destroy notify on the first connection deletes it when
    // that handler goes with the view. The drag-drop connection shares the pointer without a
    // notify, so it is freed once.
    auto* drop = new DropState;
    g_signal_connect_data(view, "drag-data-received", G_CALLBACK(on_drag_data_received), drop,
        [](gpointer p, GClosure*) { delete static_cast<DropState*>(p); }, GConnectFlags {});
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), drop);
    return view;
}

WebKitWebView* AppWindows::create_cloud_view()
{
    // No content manager, bridge, launch script or drop forwarding: cloud pages get none of the
    // program's scripts. The permission and new-window handlers still apply their own checks.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", cloud_context(), "settings", settings, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    return view;
}

Result<GtkWidget*> AppWindows::create_window(std::string const& label, std::string const& title, int width, int height,
    int min_width, int min_height, WebKitWebView* view)
{
    // On a taken label the floating view is sunk and released, so it is freed and the caller must
    // not use it again.
    if (m_windows.count(label)) {
        g_object_ref_sink(view);
        g_object_unref(view);
        return Error { fill("a window with label `{}` already exists", label) };
    }
    // Set again so the view carries the label the window is stored under.
    set_view_label(view, label);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    // The minimum is set on the view and needs both parts; cloud windows pass 0, 0 and get none.
    if (min_width > 0 && min_height > 0)
        gtk_widget_set_size_request(GTK_WIDGET(view), min_width, min_height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The label rides on the window itself, so the destroy handler knows which entry to drop.
    g_object_set_data_full(G_OBJECT(window), "vone-label", g_strdup(label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
        auto const* label = static_cast<char const*>(g_object_get_data(G_OBJECT(widget), "vone-label"));
        static_cast<AppWindows*>(self)->forget(label ? label : "");
    }), this);
    auto entry = std::make_unique<Window>();
    entry->window = window;
    entry->view = view;
    // Cannot collide: the label was checked absent above.
    m_windows.emplace(label, std::move(entry));
    return window;
}

void AppWindows::forget(std::string const& label)
{
    // Erasing an absent label does nothing. Quit runs only when the map becomes empty and a
    // callback was set.
    m_windows.erase(label);
    if (m_windows.empty() && m_quit)
        m_quit();
}

Result<void> AppWindows::open_main()
{
    auto const& spec = m_config.main_window;
    auto* view = create_app_view(spec.label, nullptr);
    auto window = VONE_TRY(create_window(spec.label, spec.title, spec.width, spec.height, spec.min_width,
        spec.min_height, view));
    // Kept for automation sessions, which drive this view instead of making one.
    m_view_for_automation = view;
    // Loaded only after create_window succeeded, so a failed open leaves no loading view behind.
    webkit_web_view_load_uri(view, PAGE_URL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return {};
}

Result<void> AppWindows::open_app_window(AppWindowRequest const& request)
{
    // The label joins the app id and the current time in milliseconds; create_window rejects it if
    // it is already taken.
    auto const label = app_window_label(request.app_id, now_ms());
    auto const script = launch_script(request.app_id, request.media_path, request.start_sec);
    auto* view = create_app_view(label, &script);
    // Compact windows open at 920×580, others at 1280×820, both with a 480×320 minimum.
    auto window = create_window(label, request.title + std::string(TITLE_SUFFIX), request.compact ? 920 : 1280,
        request.compact ? 580 : 820, 480, 320, view);
    if (!window)
        return Error { fill("Impossible d’ouvrir une nouvelle fenêtre : {}", window.error().text) };
    webkit_web_view_load_uri(view, PAGE_URL);
    gtk_widget_show_all(*window);
    return {};
}

Result<void> AppWindows::open_cloud_window(std::string const& id, std::string const& title, std::string const& url)
{
    auto const label = cloud_window_label(id);
    // Keyed by id only: a second open of the same id raises the existing window, even with another
    // url, which is then not checked.
    if (auto existing = m_windows.find(label); existing != m_windows.end()) {
        gtk_window_deiconify(GTK_WINDOW(existing->second->window));
        gtk_window_present(GTK_WINDOW(existing->second->window));
        return {};
    }
    // Checked before any view is made, so a refused url creates nothing; the checked form is what
    // gets loaded.
    auto checked = VONE_TRY(check_cloud_url(url));
    auto* view = create_cloud_view();
    auto window = create_window(label, title + std::string(TITLE_SUFFIX), 1220, 820, 0, 0, view);
    if (!window)
        return Error { fill("Impossible d’ouvrir {} : {}", title, window.error().text) };
    gtk_window_set_position(GTK_WINDOW(*window), GTK_WIN_POS_CENTER);
    webkit_web_view_load_uri(view, checked.c_str());
    gtk_widget_show_all(*window);
    return {};
}

Result<void> AppWindows::set_always_on_top(std::string const& label, bool on_top)
{
    auto const it = m_windows.find(label);
    if (it == m_windows.end())
        return Error { fill("window not found: {}", label) };
    // Only the stacking hint changes; the window stays in m_windows as before.
    gtk_window_set_keep_above(GTK_WINDOW(it->second->window), on_top);
    return {};
}

void bind_window_commands(core::CommandBindings& bindings, std::unique_ptr<AppWindows> const& windows)
{
    // Captures the address of the unique_ptr, so commands see an AppWindows made or reset after
    // binding. The unique_ptr itself must outlive the bindings.
    auto const* slot = &windows;
    bindings.bind("win_open_app_window", [slot](core::Invocation& call) -> core::CommandResult {
        AppWindowRequest request;
        request.app_id = call.text("appId");
        request.title = call.text("title");
        // Missing optional arguments default to no media, start 0 and a full-size window.
        request.media_path = call.optional_text("mediaPath").value_or("");
        request.start_sec = call.optional_number("startSec").value_or(0);
        request.compact = call.optional_boolean("compact").value_or(false);
        // Checked at call time, because the slot may still be empty when commands arrive.
        if (!*slot)
            return Error { "Impossible d’ouvrir une nouvelle fenêtre : the application is not running" };
        VONE_TRY_VOID((*slot)->open_app_window(request));
        return core::OrderedJson(true);
    });
    bindings.bind("cloud_open_embedded", [slot](core::Invocation& call) -> core::CommandResult {
        auto const id = call.text("id");
        auto const title = call.text("title");
        auto const url = call.text("url");
        if (!*slot)
            return Error { fill("Impossible d’ouvrir {} : the application is not running", title) };
        VONE_TRY_VOID((*slot)->open_cloud_window(id, title, url));
        return core::OrderedJson(true);
    });
    bindings.bind("win_toggle_always_on_top", [slot](core::Invocation& call) -> core::CommandResult {
        bool const on_top = call.boolean("onTop");
        if (!*slot)
            return Error { "the application is not running" };
        // Acts on the window the command came from, found by the caller's window label, and
        // returns the requested state.
        VONE_TRY_VOID((*slot)->set_always_on_top(call.context().window_label, on_top));
        return core::OrderedJson(on_top);
    });
}

} // namespace vone::desktop
