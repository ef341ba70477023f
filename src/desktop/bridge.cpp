#include "bridge.h"

#include "bridge_script.h"
#include "core/byte_arrays.h"
#include "core/dispatcher.h"
#include "core/fill.h"
#include "core/opener.h"
#include "core/query_decode.h"
#include "dialogs.h"
#include "glib_handles.h"
#include "ui_thread.h"
#include "window_rules.h"

#include <charconv>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

namespace vone::desktop {

namespace {

using Json = nlohmann::json;

constexpr char const* HANDLER_NAME = "vone";
constexpr std::string_view OWN_PAGE_PREFIX = "vone://localhost/";
constexpr char const* TOKEN_HEADER = "X-Vone-Token";

std::string random_token()
{
    unsigned char bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        auto const got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string token;
    for (auto b : bytes) {
        token.push_back(HEX[b >> 4]);
        token.push_back(HEX[b & 15]);
    }
    return token;
}

std::string string_property(JSCValue* object, char const* name)
{
    GObj<JSCValue> value = GObj<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get()))
        return {};
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : "";
}

bool bool_property(JSCValue* object, char const* name)
{
    GObj<JSCValue> value = GObj<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

std::string dump(Json const& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One message waiting for its answer. Owned through a shared pointer whose deleter always runs on the
// GTK thread, because WebKit's reply may only be released there.
//
// The answer travels as text through the reply's message channel, which the user script reads back,
// and never as a JavaScript value. A value has to be made in some JavaScript context of this process,
// and WebKit reads it through its own shared context, which it drops after some idle seconds and
// replaces by a new engine: an answer made in any other engine (the message's once it was replaced,
// or one of our own) crosses engines, and tearing such an engine down reads strings it has already
// freed, which corrupts memory and crashes the program later, anywhere in the engine.
class PendingReply {
public:
    PendingReply(WebKitWebView* view, WebKitScriptMessageReply* reply)
        : m_reply(webkit_script_message_reply_ref(reply))
    {
        g_weak_ref_init(&m_view, view);
    }
    PendingReply(PendingReply const&) = delete;
    PendingReply& operator=(PendingReply const&) = delete;
    ~PendingReply()
    {
        g_weak_ref_clear(&m_view);
        webkit_script_message_reply_unref(m_reply);
    }

    static std::shared_ptr<PendingReply> create(WebKitWebView* view, WebKitScriptMessageReply* reply)
    {
        return std::shared_ptr<PendingReply>(new PendingReply(view, reply), [](PendingReply* pending) {
            if (on_ui_thread())
                delete pending;
            else
                run_on_ui([pending] { delete pending; });
        });
    }

    // The page's promise resolves with the value or rejects with the text; nothing is sent when the
    // view has gone in the meantime.
    void answer(bool ok, std::string_view payload)
    {
        if (m_answered)
            return;
        m_answered = true;
        GObject* view = static_cast<GObject*>(g_weak_ref_get(&m_view));
        if (!view)
            return;
        g_object_unref(view);
        std::string envelope;
        if (ok) {
            envelope.reserve(payload.size() + 20);
            envelope.append("{\"ok\":true,\"value\":").append(payload.empty() ? "null" : payload).append("}");
        } else {
            envelope = "{\"ok\":false,\"error\":" + dump(std::string(payload)) + "}";
        }
        webkit_script_message_reply_return_error_message(m_reply, envelope.c_str());
    }

    void answer_json(Json const& value) { answer(true, dump(value)); }

private:
    WebKitScriptMessageReply* m_reply;
    GWeakRef m_view;
    bool m_answered = false;
};

// Answers on the GTK thread, from whichever thread the command finished on.
core::ReplyFn reply_on_ui(std::shared_ptr<PendingReply> pending)
{
    return [pending](core::Reply reply) {
        if (on_ui_thread()) {
            pending->answer(reply.ok, reply.payload);
            return;
        }
        run_on_ui([pending, reply = std::move(reply)] { pending->answer(reply.ok, reply.payload); });
    };
}

// The bytes and Base64 arguments of the command table, by command, for the user script: it sends only
// these as bytes, so that a typed array given to any other argument keeps travelling as an array of
// numbers. A Base64 argument given as text stays text.
std::string byte_arguments_json()
{
    Json table = Json::object();
    for (auto const& spec : core::COMMANDS) {
        for (auto const& arg : spec.args()) {
            if (arg.type == core::ArgType::Bytes || arg.type == core::ArgType::Base64)
                table[std::string(spec.name)].push_back(std::string(arg.key));
        }
    }
    return dump(table);
}

std::string ok_envelope(Json const& value) { return "{\"ok\":true,\"value\":" + dump(value) + "}"; }

std::string error_envelope(std::string_view text) { return "{\"ok\":false,\"error\":" + dump(std::string(text)) + "}"; }

// Answers a request of the byte path with the bridge's envelope as JSON text.
void finish_bytes_request(WebKitURISchemeRequest* request, guint status, std::string text)
{
    auto* owned = new std::string(std::move(text));
    GBytesPtr body(g_bytes_new_with_free_func(owned->data(), owned->size(),
        [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
    GObj<GInputStream> stream = GObj<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
    auto* response = webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body.get())));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Reads a request body, which WebKit already holds in memory, straight into the upload's buffer.
core::ByteUploads::Reader body_reader(GInputStream* body)
{
    return [body](std::uint8_t* into, std::size_t room) -> Result<std::size_t> {
        if (!body)
            return std::size_t { 0 };
        GError* raw_error = nullptr;
        gsize got = 0;
        if (!g_input_stream_read_all(body, into, room, &got, nullptr, &raw_error)) {
            GErrorPtr error(raw_error);
            return Error { fill("request body unreadable: {}", error ? error->message : "") };
        }
        return static_cast<std::size_t>(got);
    };
}

std::optional<std::uint64_t> parse_size(std::string_view text)
{
    std::uint64_t value = 0;
    auto const [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

GtkWindow* window_of(WebKitWebView* view)
{
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

} // namespace

void bind_manager_to_view(WebKitUserContentManager* manager, WebKitWebView* view)
{
    g_object_set_data(G_OBJECT(manager), "vone-view", view);
}

std::string view_label(WebKitWebView* view)
{
    auto const* label = static_cast<char const*>(g_object_get_data(G_OBJECT(view), "vone-label"));
    return label ? label : "";
}

void set_view_label(WebKitWebView* view, std::string const& label)
{
    g_object_set_data_full(G_OBJECT(view), "vone-label", g_strdup(label.c_str()), g_free);
}

bool shows_own_page(WebKitWebView* view)
{
    char const* uri = webkit_web_view_get_uri(view);
    return uri && std::string_view(uri).starts_with(OWN_PAGE_PREFIX);
}

Bridge::Bridge(Dialogs& dialogs)
    : m_dialogs(dialogs)
    , m_token(random_token())
{
    std::string script = BRIDGE_SCRIPT_TEMPLATE;
    auto const put = [&script](std::string_view mark, std::string const& text) {
        auto const at = script.find(mark);
        if (at != std::string::npos)
            script.replace(at, mark.size(), text);
    };
    put("{{TOKEN}}", m_token);
    put("{{BYTE_ARGUMENTS}}", byte_arguments_json());
    put("{{PIECE_SIZE}}", std::to_string(core::ByteUploads::PIECE_SIZE));
    m_user_script = std::move(script);
}

void Bridge::install(WebKitUserContentManager* manager)
{
    g_signal_connect(manager, "script-message-with-reply-received::vone", G_CALLBACK(&Bridge::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER_NAME, nullptr);
    char const* allowed[] = { "vone://localhost/*", nullptr };
    WebKitUserScript* script = webkit_user_script_new(m_user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

int Bridge::on_message(WebKitUserContentManager* manager, void* value, void* reply, void* self)
{
    auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), "vone-view"));
    if (!view) {
        webkit_script_message_reply_return_error_message(static_cast<WebKitScriptMessageReply*>(reply), "Accès refusé");
        return TRUE;
    }
    static_cast<Bridge*>(self)->handle(view, value, reply);
    return TRUE;
}

void Bridge::handle(WebKitWebView* view, void* raw_value, void* raw_reply)
{
    auto* value = static_cast<JSCValue*>(raw_value);
    auto* reply = static_cast<WebKitScriptMessageReply*>(raw_reply);
    auto const label = view_label(view);
    // Only our own pages, in windows that may use the program, holding the token of the user script.
    if (!jsc_value_is_object(value) || !may_use_app_services(label) || !shows_own_page(view)
        || string_property(value, "token") != m_token) {
        webkit_script_message_reply_return_error_message(reply, "Accès refusé");
        return;
    }
    auto pending = PendingReply::create(view, reply);
    auto const kind = string_property(value, "kind");
    auto const body = string_property(value, "body");
    auto const text = string_property(value, "text");
    auto done = [pending](Json answer) { pending->answer_json(answer); };

    if (kind == "invoke") {
        core::CommandCall call;
        call.name = string_property(value, "cmd");
        call.raw_body = bool_property(value, "raw");
        if (!call.raw_body) {
            call.args = core::parse_with_byte_arrays(body, core::ArgsAt::Root);
            if (call.args.is_discarded())
                call.args = Json::object();
            // Byte arguments sent ahead through the byte path join the call here, as bytes.
            auto const uploads = Json::parse(string_property(value, "uploads"), nullptr, false);
            if (uploads.is_object() && !uploads.empty()) {
                if (!call.args.is_object())
                    call.args = Json::object();
                for (auto const& [key, id] : uploads.items()) {
                    auto bytes = m_uploads.take(id.is_string() ? id.get<std::string>() : "", label, call.name, key);
                    if (!bytes) {
                        pending->answer(false, bytes.error().text);
                        return;
                    }
                    call.args[key] = core::received_bytes(std::move(bytes).value());
                }
            }
        }
        call.context.window_label = label;
        call.reply = reply_on_ui(pending);
        auto const name = call.name;
        if (!m_dispatcher || !m_dispatcher->invoke(std::move(call)))
            pending->answer(false, core::not_found_text(name));
        return;
    }
    if (kind == "openUrl") {
        auto const url = string_property(value, "url");
        if (!opener_url_allowed(url)) {
            pending->answer(false, fill("URL non autorisée : {}", url));
            return;
        }
        if (!core::open_with_system(url)) {
            pending->answer(false, fill("Impossible d’ouvrir {}", url));
            return;
        }
        pending->answer_json(nullptr);
        return;
    }
    auto options = Json::parse(body.empty() ? "{}" : body, nullptr, false);
    if (options.is_discarded() || !options.is_object())
        options = Json::object();
    GtkWindow* parent = window_of(view);
    if (kind == "dialog.open")
        m_dialogs.open(parent, label, options, done);
    else if (kind == "dialog.save")
        m_dialogs.save(parent, label, options, done);
    else if (kind == "dialog.message")
        m_dialogs.message(parent, label, text, options, done);
    else if (kind == "dialog.ask")
        m_dialogs.ask(parent, label, text, options, done);
    else if (kind == "alert") {
        m_dialogs.alert(parent, label, text);
        pending->answer_json(nullptr);
    } else if (kind == "confirm")
        m_dialogs.confirm(parent, label, text, done);
    else
        pending->answer(false, "Accès refusé");
}

void Bridge::receive_bytes(WebKitURISchemeRequest* request)
{
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto const label = view ? view_label(view) : std::string();
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    char const* token = headers ? soup_message_headers_get_one(headers, TOKEN_HEADER) : nullptr;
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    // Checked before the body is touched: only the user script sends here, and it never sends a body
    // that still refers to a Blob, which WebKit cannot hand over to the program.
    if (!view || !may_use_app_services(label) || !shows_own_page(view) || !token || m_token != token || !method
        || std::string_view(method) != "POST") {
        finish_bytes_request(request, 403, error_envelope("Accès refusé"));
        return;
    }
    std::string const uri = webkit_uri_scheme_request_get_uri(request);
    if (auto const id = core::query_param(uri, "id")) {
        auto const at = parse_size(core::query_param(uri, "at").value_or(""));
        if (!at) {
            finish_bytes_request(request, 400, error_envelope("piece without a valid offset"));
            return;
        }
        GObj<GInputStream> body = GObj<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
        auto received = m_uploads.receive(*id, label, *at, body_reader(body.get()));
        if (!received) {
            finish_bytes_request(request, 400, error_envelope(received.error().text));
            return;
        }
        finish_bytes_request(request, 200, ok_envelope(nullptr));
        return;
    }
    auto const command = core::query_param(uri, "cmd").value_or("");
    auto const key = core::query_param(uri, "key").value_or("");
    auto const size = parse_size(core::query_param(uri, "size").value_or(""));
    if (!size) {
        auto const refused = core::argument_rejection(command, key, "no valid size");
        finish_bytes_request(request, 400, error_envelope(refused.text));
        return;
    }
    auto opened = m_uploads.open(label, command, key, *size);
    if (!opened) {
        finish_bytes_request(request, 400, error_envelope(opened.error().text));
        return;
    }
    finish_bytes_request(request, 200, ok_envelope(opened.value()));
}

void Bridge::deliver_native_drop(WebKitWebView* view, std::string const& paths_json)
{
    if (!may_use_app_services(view_label(view)) || !shows_own_page(view))
        return;
    auto const script = "window.dispatchEvent(new CustomEvent(\"vone-native-drop\", { detail: { paths: " + paths_json
        + " } }));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        nullptr, nullptr, nullptr);
}

} // namespace vone::desktop
