#include "font_commands.h"

#include "font_resolution.h"

namespace vone::docs {

namespace {

// Every outcome, a failed download included, is a status of the reply: it never fails.
core::CommandResult fonts_ensure(core::Invocation& inv)
{
    return core::OrderedJson(ensure_font(inv.text("fontName"), system_font_folders()));
}

} // namespace

void bind_font_commands(core::CommandBindings& bindings) { bindings.bind("fonts_ensure", fonts_ensure); }

} // namespace vone::docs
