// Running work on the GTK thread from any thread.
#pragma once

#include <functional>

namespace vone::desktop {

// Callable from any thread: fn runs later on the GTK main loop, once. If the loop never runs it
// again, fn is destroyed with the loop's sources.
void run_on_ui(std::function<void()> fn);

// True on the thread that runs the GTK main loop.
bool on_ui_thread();

} // namespace vone::desktop
