/*
 * Queues work on GLib's default main context through idle sources and tells whether the calling
 * thread owns that context.
 */
#include "ui_thread.h"

#include <glib.h>

namespace vone::desktop {

void run_on_ui(std::function<void()> fn)
{
    using Fn = std::function<void()>;
    // The heap copy of fn is deleted by the destroy notify after its single run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Fn*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Fn(std::move(fn)), [](gpointer data) { delete static_cast<Fn*>(data); });
}

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

} // namespace vone::desktop
