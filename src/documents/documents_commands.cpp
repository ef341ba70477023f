#include "documents_commands.h"

#include "font_catalog.h"

namespace vone::docs {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult fonts_list_catalog(Invocation&) { return OrderedJson(list_font_catalog()); }

CommandResult fonts_load_cached(Invocation&) { return OrderedJson(load_cached_fonts()); }

} // namespace

void bind_documents_commands(core::CommandBindings& bindings)
{
    bindings.bind("fonts_list_catalog", fonts_list_catalog);
    bindings.bind("fonts_load_cached", fonts_load_cached);
}

} // namespace vone::docs
