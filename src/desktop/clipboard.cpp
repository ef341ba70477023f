/*
 * Reads and writes the text of the system clipboard through GTK and exposes both as page commands.
 * sys_read_clipboard answers the text as a JSON string, with "" when there is no display or no
 * text. sys_copy_text writes the "text" argument and answers true, or passes on the not-supported
 * error when there is no default display.
 */
#include "clipboard.h"

#include "glib_handles.h"

#include <gtk/gtk.h>

namespace vone::desktop {

namespace {

constexpr std::string_view NOT_SUPPORTED = "The selected clipboard is not supported with the current system configuration.";

GtkClipboard* system_clipboard()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    // The clipboard proper, not the primary selection.
    return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

} // namespace

std::string read_clipboard_text()
{
    GtkClipboard* clipboard = system_clipboard();
    if (!clipboard)
        return {};
    // The wait call iterates the main loop until the clipboard owner answers, so the result can
    // come from another program; a null result (no text target) becomes "".
    GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
    return text ? std::string(text.get()) : std::string();
}

Result<void> write_clipboard_text(std::string const& text)
{
    GtkClipboard* clipboard = system_clipboard();
    if (!clipboard)
        return Error { std::string(NOT_SUPPORTED) };
    // The explicit length copies exactly the string's bytes, so an empty string still replaces the
    // clipboard's previous content.
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Hands the text to a clipboard manager, when one runs, so that it outlives this program.
    gtk_clipboard_store(clipboard);
    return {};
}

void bind_clipboard_commands(core::CommandBindings& bindings)
{
    bindings.bind("sys_read_clipboard", [](core::Invocation&) -> core::CommandResult {
        return core::OrderedJson(read_clipboard_text());
    });
    bindings.bind("sys_copy_text", [](core::Invocation& call) -> core::CommandResult {
        // On a failed write the error from write_clipboard_text goes through VONE_TRY_VOID instead
        // of the true answer.
        VONE_TRY_VOID(write_clipboard_text(call.text("text")));
        return core::OrderedJson(true);
    });
}

} // namespace vone::desktop
