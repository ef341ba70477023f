/*
 * Shows GTK file choosers and message boxes without blocking the loop, or, when a ScriptedDialogs
 * is given, records each call as a log entry and answers from the script synchronously. Options
 * arrive as loosely typed JSON, read by helpers that fall back when a key is missing or has the
 * wrong type. Each real dialog gets a heap Pending attached as object data with a destroy notify.
 * The response handler calls finish, and the object's destruction deletes Pending, whose
 * destructor answers cancel_value only if nothing was answered yet.
 */
#include "dialogs.h"

#include "glib_handles.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

namespace vone::desktop {

namespace {

using Json = nlohmann::json;

// Non-object options, a missing key or a non-string value all give the fallback; for example
// {"title": 5} with fallback "OK" gives "OK".
std::string text_option(Json const& options, char const* key, std::string fallback = {})
{
    if (options.is_object()) {
        auto const it = options.find(key);
        if (it != options.end() && it->is_string())
            return it->get<std::string>();
    }
    return fallback;
}

// Only a real JSON true counts: the string "true" or the number 1 give false.
bool bool_option(Json const& options, char const* key)
{
    if (!options.is_object())
        return false;
    auto const it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// An empty path is rejected before stat; stat follows symbolic links, so a link to a folder counts
// as a folder.
bool is_directory(std::string const& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(std::string const& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Holds the callback until the dialog answers; a dialog destroyed without an answer (its window closed
// under it) answers with the cancel value, so that no page promise is left pending for ever.
struct Pending {
    DialogDone done;
    Json cancel_value;

    // The callback is moved out and done cleared before the call, so a later finish, including the
    // one from the destructor, does nothing.
    void finish(Json answer)
    {
        if (done) {
            auto callback = std::move(done);
            done = nullptr;
            callback(std::move(answer));
        }
    }
    ~Pending() { finish(cancel_value); }
};

void add_filters(GtkFileChooser* chooser, Json const& options)
{
    // Anything but an array under "filters" adds no filter; non-object entries are skipped, and a
    // filter without a name gets the empty name.
    if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array())
        return;
    for (auto const& filter : options["filters"]) {
        if (!filter.is_object())
            continue;
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, text_option(filter, "name").c_str());
        if (filter.contains("extensions") && filter["extensions"].is_array()) {
            for (auto const& extension : filter["extensions"]) {
                if (extension.is_string())
                    gtk_file_filter_add_pattern(gtk_filter, case_insensitive_pattern(extension.get<std::string>()).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter); // takes the floating reference
    }
}

// Example: "/tmp/a.pdf" splits into folder "/tmp" and name "a.pdf". A bare "a.pdf" has no '/', so
// its dirname "." is never used as the current folder. When saving, the name is set even if the
// folder does not exist; when opening, an existing file is preselected, otherwise only its folder.
void apply_default_path(GtkFileChooser* chooser, std::string const& path, bool saving)
{
    if (path.empty())
        return;
    if (is_directory(path)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr name(g_path_get_basename(path.c_str()));
    bool const has_folder = path.find('/') != std::string::npos && is_directory(folder.get());
    if (saving) {
        if (has_folder)
            gtk_file_chooser_set_current_folder(chooser, folder.get());
        gtk_file_chooser_set_current_name(chooser, name.get());
    } else if (is_file(path)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    } else if (has_folder) {
        gtk_file_chooser_set_current_folder(chooser, folder.get());
    }
}

Json chosen_paths(GtkFileChooser* chooser, bool multiple)
{
    // The list and every file name in it belong to the caller, hence the g_free per item and the
    // g_slist_free.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    Json paths = Json::array();
    for (GSList* item = files; item; item = item->next) {
        paths.push_back(static_cast<char const*>(item->data));
        g_free(item->data);
    }
    g_slist_free(files);
    // No selection answers null; in single mode only the first path is answered, as a string
    // rather than a list.
    if (paths.empty())
        return nullptr;
    return multiple ? paths : paths[0];
}

void run_file_chooser(GtkWindow* parent, GtkFileChooserAction action, std::string const& title, Json const& options,
    bool multiple, DialogDone done)
{
    bool const saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action,
        saving ? "_Enregistrer" : "_Ouvrir", "_Annuler");
    auto* chooser = GTK_FILE_CHOOSER(native);
    // Overwrite confirmation is asked only in save mode, so the answered save path has already
    // been confirmed by the user.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
    add_filters(chooser, options);
    apply_default_path(chooser, text_option(options, "defaultPath"), saving);

    // The file chooser's cancel value is null: a chooser destroyed without a response answers
    // null, like Cancel.
    auto* pending = new Pending { std::move(done), nullptr };
    g_object_set_data_full(G_OBJECT(native), "vone-pending", pending, [](gpointer p) { delete static_cast<Pending*>(p); });
    // The response handler is a captureless function with no user data, so multiple travels as
    // object data next to Pending.
    g_object_set_data(G_OBJECT(native), "vone-multiple", GINT_TO_POINTER(multiple ? 1 : 0));
    g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer) {
        auto* pending = static_cast<Pending*>(g_object_get_data(G_OBJECT(dialog), "vone-pending"));
        bool const multiple = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "vone-multiple")) != 0;
        pending->finish(response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog), multiple) : Json(nullptr));
        // Dropping this reference destroys the chooser, which runs the destroy notify and deletes
        // Pending; its destructor's finish is then a no-op.
        g_object_unref(dialog); // the reference taken by gtk_file_chooser_native_new
    }), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

GtkMessageType message_type(Json const& options)
{
    // A missing or unknown kind gives the info icon.
    auto const kind = text_option(options, "kind", "info");
    if (kind == "warning")
        return GTK_MESSAGE_WARNING;
    if (kind == "error")
        return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// A message box that does not block the loop: the answer comes through the response signal.
void show_box(GtkWindow* parent, std::string const& text, std::string const& title, GtkMessageType type,
    std::string const& ok_label, std::string const& cancel_label, Json cancel_value, DialogDone done)
{
    // The text goes through "%s" so that a '%' in page text is shown, not read as a format
    // directive. DESTROY_WITH_PARENT means a closed window destroys the box, and Pending then
    // answers cancel_value.
    GtkWidget* dialog = gtk_message_dialog_new(parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, GTK_BUTTONS_NONE, "%s",
        text.c_str());
    if (!title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    if (!cancel_label.empty())
        gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    auto* pending = new Pending { std::move(done), cancel_value };
    g_object_set_data_full(G_OBJECT(dialog), "vone-pending", pending, [](gpointer p) { delete static_cast<Pending*>(p); });
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer) {
        auto* pending = static_cast<Pending*>(g_object_get_data(G_OBJECT(dialog), "vone-pending"));
        bool const ok = response == GTK_RESPONSE_OK;
        // The answer's type follows cancel_value: ask and confirm pass false, so OK answers true
        // and any other response, closing the box included, answers false; message and alert pass
        // null and always answer null.
        pending->finish(pending->cancel_value.is_boolean() ? Json(ok) : Json(nullptr));
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }), nullptr);
    gtk_widget_show_all(dialog);
}

// The title is taken from the options, "" when absent, so alert and confirm entries carry an empty
// title.
Json log_entry(char const* kind, std::string const& label, std::string const& text, Json const& options)
{
    return Json { { "kind", kind }, { "label", label }, { "title", text_option(options, "title") }, { "text", text },
        { "options", options } };
}

} // namespace

// Example: "Pdf" gives "*.[pP][dD][fF]". c | 0x20 lowercases an ASCII letter and lower - 32 gives
// its capital; glob metacharacters are escaped with a backslash, and every other byte, '.' or
// non-ASCII included, is copied as is. An empty extension gives "*.".
std::string case_insensitive_pattern(std::string const& extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        bool const letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            char const lower = static_cast<char>(c | 0x20);
            pattern += '[';
            pattern += lower;
            pattern += static_cast<char>(lower - 32);
            pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') {
            pattern += '\\';
            pattern += c;
        } else {
            pattern += c;
        }
    }
    return pattern;
}

Dialogs::Dialogs(std::unique_ptr<ScriptedDialogs> scripted)
    : m_scripted(std::move(scripted))
{
}

Dialogs::~Dialogs() = default;

void Dialogs::open(GtkWindow* parent, std::string const& label, Json const& options, DialogDone done)
{
    bool const directory = bool_option(options, "directory");
    bool const multiple = bool_option(options, "multiple");
    if (m_scripted) {
        m_scripted->record(log_entry("open", label, "", options));
        // The scripted answer is passed through unchanged, before open returns.
        done(m_scripted->next_answer("open"));
        return;
    }
    auto const fallback_title = directory ? "Choisir un dossier" : (multiple ? "Ouvrir des fichiers" : "Ouvrir un fichier");
    // A title option replaces the default title chosen from directory and multiple.
    run_file_chooser(parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        text_option(options, "title", fallback_title), options, multiple, std::move(done));
}

void Dialogs::save(GtkWindow* parent, std::string const& label, Json const& options, DialogDone done)
{
    if (m_scripted) {
        m_scripted->record(log_entry("save", label, "", options));
        done(m_scripted->next_answer("save"));
        return;
    }
    run_file_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE, text_option(options, "title", "Enregistrer sous"), options,
        false, std::move(done));
}

void Dialogs::message(GtkWindow* parent, std::string const& label, std::string const& text, Json const& options,
    DialogDone done)
{
    if (m_scripted) {
        m_scripted->record(log_entry("message", label, text, options));
        (void)m_scripted->next_answer("message");
        done(nullptr);
        return;
    }
    show_box(parent, text, text_option(options, "title"), message_type(options), text_option(options, "okLabel", "OK"),
        "", nullptr, std::move(done));
}

void Dialogs::ask(GtkWindow* parent, std::string const& label, std::string const& text, Json const& options,
    DialogDone done)
{
    if (m_scripted) {
        m_scripted->record(log_entry("ask", label, text, options));
        auto answer = m_scripted->next_answer("ask");
        // Any scripted answer other than a JSON true becomes false, as in confirm.
        done(answer.is_boolean() && answer.get<bool>());
        return;
    }
    show_box(parent, text, text_option(options, "title"), message_type(options), text_option(options, "okLabel", "OK"),
        text_option(options, "cancelLabel", "Annuler"), false, std::move(done));
}

void Dialogs::alert(GtkWindow* parent, std::string const& label, std::string const& text)
{
    if (m_scripted) {
        m_scripted->record(log_entry("alert", label, text, Json::object()));
        // A scripted alert records the call but takes no answer, since alert has no callback.
        return;
    }
    // The empty callback means the box's response reaches no one; the page's alert has already
    // returned.
    show_box(parent, text, "", GTK_MESSAGE_INFO, "OK", "", nullptr, [](Json) {});
}

void Dialogs::confirm(GtkWindow* parent, std::string const& label, std::string const& text, DialogDone done)
{
    if (m_scripted) {
        m_scripted->record(log_entry("confirm", label, text, Json::object()));
        auto answer = m_scripted->next_answer("confirm");
        done(answer.is_boolean() && answer.get<bool>());
        return;
    }
    show_box(parent, text, "", GTK_MESSAGE_QUESTION, "OK", "Annuler", false, std::move(done));
}

} // namespace vone::desktop
