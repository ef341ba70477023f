/*
 * Answers WebKit's requests for the two custom schemes of the program's web context.
 * register_schemes marks both schemes secure and CORS-enabled, then connects serve_page_origin to
 * the page scheme and serve_local_file to the asset scheme. Both handlers share one heap
 * SchemeContext holding references to the configuration, the data folder and the bridge. The page
 * handler passes the byte path to the bridge and otherwise serves embedded assets from memory,
 * adding the content security policy to pages. The asset handler checks the requesting view,
 * resolves the path against a scope rebuilt at each request and streams the file. Apart from the
 * byte path, each request ends through fail or answer, which finish it.
 */
#include "schemes.h"

#include "asset_scope.h"
#include "asset_server.h"
#include "asset_types.h"
#include "bridge.h"
#include "content_policy.h"
#include "glib_handles.h"
#include "window_rules.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace vone::desktop {

namespace {

// Holds references only, so the configuration, the folder and the bridge must outlive the web
// context that calls the handlers.
struct SchemeContext {
    AppConfig const& config;
    std::string const& app_data_folder;
    Bridge& bridge;
};

// The GError handle frees the error when this function returns, after WebKit has been given it.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, std::string const& message)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// Builds a 200 response over the stream; length is -1 when serve_local_file could not query the
// file size.
void answer(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, std::string_view content_type,
    SoupMessageHeaders* headers)
{
    auto* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops the reference that webkit_uri_scheme_response_new gave us, once the request has been
    // finished with it.
    g_object_unref(response);
}

// Handler of the page scheme: requests for BYTES_PATH are handed to the bridge, which finishes
// them itself; every other path is looked up among the embedded assets.
void serve_page_origin(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& context = *static_cast<SchemeContext const*>(data);
    if (webkit_uri_scheme_request_get_path(request) == BYTES_PATH) {
        context.bridge.receive_bytes(request);
        return;
    }
    auto served = serve_asset(*context.config.assets, webkit_uri_scheme_request_get_path(request));
    if (!served) {
        fail(request, G_IO_ERROR_NOT_FOUND, served.error().text);
        return;
    }
    // The asset bytes are moved into a heap string so the GBytes points at them without a copy.
    // The free function deletes the string when the last reference to the bytes goes, which can be
    // after this handler returns, as the memory stream keeps its own reference.
    auto* bytes = new std::string(std::move(served->bytes));
    GBytesPtr body(g_bytes_new_with_free_func(bytes->data(), bytes->size(),
        [](gpointer p) { delete static_cast<std::string*>(p); }, bytes));
    GObj<GInputStream> stream = GObj<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Only pages carry the policy header; scripts, styles and other assets are served without it.
    if (served->is_page)
        soup_message_headers_append(headers, "Content-Security-Policy", context.config.content_security_policy.c_str());
    answer(request, stream.get(), static_cast<gint64>(g_bytes_get_size(body.get())), served->content_type, headers);
}

// Returns "" when GLib has no such user directory; current_scope keeps only folders whose
// canonical form is non-empty.
std::string special_dir(GUserDirectory which)
{
    char const* path = g_get_user_special_dir(which);
    return path ? path : "";
}

// Rebuilt at every asset request, so a change of the user directories is seen by the next request.
// For ScopeFolder::AppData with identifier "app" and a data directory "/home/u/.local/share", the
// root is "/home/u/.local/share/app".
AssetScope current_scope(AppConfig const& config, std::string const& app_data_folder)
{
    AssetScope scope;
    std::string const local_data = g_get_user_data_dir();
    for (auto folder : config.asset_scope) {
        std::string path;
        switch (folder) {
        case ScopeFolder::Document:
            path = special_dir(G_USER_DIRECTORY_DOCUMENTS);
            break;
        case ScopeFolder::Download:
            path = special_dir(G_USER_DIRECTORY_DOWNLOAD);
            break;
        case ScopeFolder::Picture:
            path = special_dir(G_USER_DIRECTORY_PICTURES);
            break;
        case ScopeFolder::Video:
            path = special_dir(G_USER_DIRECTORY_VIDEOS);
            break;
        case ScopeFolder::Music:
            path = special_dir(G_USER_DIRECTORY_MUSIC);
            break;
        case ScopeFolder::Desktop:
            path = special_dir(G_USER_DIRECTORY_DESKTOP);
            break;
        case ScopeFolder::AppData:
            path = local_data + "/" + config.identifier;
            break;
        case ScopeFolder::LocalData:
            path = local_data;
            break;
        }
        if (auto canonical = canonical_folder(path); !canonical.empty())
            scope.roots.push_back(std::move(canonical));
    }
    // The program's own data folder (store documents, the local key) is never served, whatever folder
    // the user directories point to.
    if (auto canonical = canonical_folder(app_data_folder); !canonical.empty())
        scope.excluded.push_back(std::move(canonical));
    return scope;
}

// Handler of the asset scheme. A request with no view, from a view whose label may not use the app
// services, or from a view not showing the program's own page is refused before any path is
// resolved.
void serve_local_file(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& context = *static_cast<SchemeContext const*>(data);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (!view || !may_use_app_services(view_label(view)) || !shows_own_page(view)) {
        fail(request, G_IO_ERROR_PERMISSION_DENIED, "asset request refused");
        return;
    }
    auto path = resolve_asset_request(webkit_uri_scheme_request_get_path(request),
        current_scope(context.config, context.app_data_folder));
    if (!path) {
        fail(request, G_IO_ERROR_PERMISSION_DENIED, path.error().text);
        return;
    }
    GObj<GFile> file = GObj<GFile>::adopt(g_file_new_for_path(path->c_str()));
    GError* raw_error = nullptr;
    GObj<GFileInputStream> stream = GObj<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, &raw_error));
    // Owns the error whether or not the read failed, so it is freed on every return path.
    GErrorPtr error(raw_error);
    if (!stream) {
        fail(request, G_IO_ERROR_FAILED, error ? error->message : "cannot read");
        return;
    }
    // The size query may fail without stopping the answer: the size then falls back to -1.
    GObj<GFileInfo> info = GObj<GFileInfo>::adopt(
        g_file_input_stream_query_info(stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
    gint64 const size = info ? g_file_info_get_size(info.get()) : -1;
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Lets the page origin read the response even though the asset scheme is a different origin
    // from the page's.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(PAGE_ORIGIN).c_str());
    answer(request, G_INPUT_STREAM(stream.get()), size, content_type_for(*path), headers);
}

} // namespace

void register_schemes(
    WebKitWebContext* context, AppConfig const& config, std::string const& app_data_folder, Bridge& bridge)
{
    // Both schemes are declared secure and CORS-enabled in the context's security manager before
    // their handlers are registered.
    auto* security = webkit_web_context_get_security_manager(context);
    for (auto scheme : { PAGE_SCHEME, ASSET_SCHEME }) {
        std::string const name(scheme);
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    auto* data = new SchemeContext { config, app_data_folder, bridge };
    // The context lives as long as the program; the handler data goes with the first registration.
    webkit_web_context_register_uri_scheme(context, std::string(PAGE_SCHEME).c_str(), serve_page_origin, data,
        [](gpointer p) { delete static_cast<SchemeContext*>(p); });
    // No destroy notify here: the shared data is deleted only through the page-scheme
    // registration, so it is freed once.
    webkit_web_context_register_uri_scheme(context, std::string(ASSET_SCHEME).c_str(), serve_local_file, data, nullptr);
}

} // namespace vone::desktop
