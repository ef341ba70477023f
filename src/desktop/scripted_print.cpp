/*
 * Prints a page to a PDF file without the print dialog, under test automation. print_by_script
 * injects a script that turns window.print into a script message and connects that message to
 * print_view. print_view takes the next "print" answer, logs the request, finds GTK's
 * print-to-file printer and starts a WebKit print operation set to write PDF to the answered path.
 * The operation's "failed" and "finished" signals add their outcome to the dialog log, and
 * "finished" also releases the operation.
 */
#include "scripted_print.h"

#include "bridge.h"
#include "glib_handles.h"
#include "scripted_dialogs.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <string>
#include <webkit2/webkit2.h>

namespace vone::desktop {

namespace {

using Json = nlohmann::json;

// GTK's print-to-file printer. Its name is translated, so it is found by its back end.
std::string file_printer_name()
{
    // Stays empty when no printer of the file back end is enumerated.
    std::string name;
    // The last argument waits for the enumeration, so name is filled before this function returns.
    gtk_enumerate_printers(
        [](GtkPrinter* printer, gpointer data) -> gboolean {
            GtkPrintBackend* backend = gtk_printer_get_backend(printer);
            if (!backend || g_strcmp0(G_OBJECT_TYPE_NAME(backend), "GtkPrintBackendFile") != 0)
                return FALSE;
            *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
            return TRUE; // found: the enumeration stops
        },
        &name, nullptr, TRUE);
    return name;
}

// Logs an outcome entry that carries only a kind and a text.
void record(ScriptedDialogs& scripted, char const* kind, std::string const& text)
{
    scripted.record(Json { { "kind", kind }, { "text", text } });
}

constexpr char const* HANDLER = "vonePrint";
constexpr char const* PRINT_SCRIPT = "window.print = () => window.webkit.messageHandlers.vonePrint.postMessage(null);";

// The handler's data: the view to print and the scripted answers, freed by the closure's destroy
// notify.
struct PrintScript {
    WebKitWebView* view;
    ScriptedDialogs* scripted;
};

void print_view(WebKitWebView* view, ScriptedDialogs& scripted)
{
    auto const answer = scripted.next_answer("print");
    char const* title = webkit_web_view_get_title(view);
    // Any answer that is not a string (null, a number, none at all) gives an empty path and so
    // counts as Cancel.
    auto const path = answer.is_string() ? answer.get<std::string>() : std::string();
    // The request is logged before the cancel and printer checks, so a cancelled print still
    // leaves its line.
    scripted.record(
        Json { { "kind", "print" }, { "label", view_label(view) }, { "title", title ? title : "" }, { "text", path } });
    if (path.empty())
        return; // cancelled
    auto const printer = file_printer_name();
    if (printer.empty()) {
        record(scripted, "print-failed", "no print-to-file printer (GTK's file print back end is missing)");
        return;
    }
    // g_filename_to_uri takes absolute paths only, so a relative answer fails here.
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) {
        record(scripted, "print-failed", "not an absolute path: " + path);
        return;
    }
    GObj<GtkPrintSettings> settings = GObj<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), printer.c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    // The operation lives until it has finished (or failed, which finishes it too).
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings.get());
    // The + turns each captureless lambda into a plain function pointer for G_CALLBACK. This
    // handler only logs; the reference is dropped by the "finished" handler.
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
        record(*static_cast<ScriptedDialogs*>(data), "print-failed", error ? error->message : "");
    }), &scripted);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
        record(*static_cast<ScriptedDialogs*>(data), "print-finished", "");
        g_object_unref(operation);
    }), &scripted);
    webkit_print_operation_print(operation);
}

} // namespace

void print_by_script(WebKitWebView* view, WebKitUserContentManager* manager, ScriptedDialogs& scripted)
{
    char const* allowed[] = { "vone://localhost/*", nullptr };
    // Top frame only, at document start, so window.print is replaced before the page's own scripts
    // run.
    WebKitUserScript* script = webkit_user_script_new(PRINT_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script, so ours is released.
    webkit_user_script_unref(script);
    auto const signal = std::string("script-message-received::") + HANDLER;
    g_signal_connect_data(manager, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer data) {
            auto* state = static_cast<PrintScript*>(data);
            print_view(state->view, *state->scripted);
        }),
        new PrintScript { view, &scripted }, [](gpointer data, GClosure*) { delete static_cast<PrintScript*>(data); },
        GConnectFlags {});
    // Registering the handler makes window.webkit.messageHandlers.vonePrint exist in the page for
    // the injected script.
    webkit_user_content_manager_register_script_message_handler(manager, HANDLER);
}

} // namespace vone::desktop
