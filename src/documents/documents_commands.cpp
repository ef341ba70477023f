/*
 * Registers the document commands by name in the command table. Three handlers live here: the
 * sheet calculation and the two font catalog commands. The font and office groups bind their own
 * commands. Each handler turns its result into ordered JSON.
 */
#include "documents_commands.h"

#include "calc_engine.h"
#include "font_catalog.h"
#include "font_commands.h"
#include "office_commands.h"

namespace vone::docs {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult fonts_list_catalog(Invocation&) { return OrderedJson(list_font_catalog()); }

CommandResult fonts_load_cached(Invocation&) { return OrderedJson(load_cached_fonts()); }

// Every outcome of a calculation, errors in cells included, is part of the reply.
CommandResult engine_calc_sheet(Invocation& inv) { return OrderedJson(calc_evaluate_sheet(inv.text_map("cells"))); }

} // namespace

void bind_documents_commands(core::CommandBindings& bindings)
{
    bindings.bind("engine_calc_sheet", engine_calc_sheet);
    bindings.bind("fonts_list_catalog", fonts_list_catalog);
    bindings.bind("fonts_load_cached", fonts_load_cached);
    bind_font_commands(bindings);
    bind_office_commands(bindings);
}

} // namespace vone::docs
