// The clipboard commands: they need the toolkit, so they run on the UI thread.
#pragma once

#include "core/dispatcher.h"

#include <string>

namespace vone::desktop {

// The clipboard's text, or "" when there is no clipboard or it holds no text.
std::string read_clipboard_text();

// Replaces the clipboard's content with the text (the empty text included).
Result<void> write_clipboard_text(std::string const& text);

void bind_clipboard_commands(core::CommandBindings& bindings);

} // namespace vone::desktop
