/*
 * Registers the three lan_media commands. Each reads its arguments from the invocation, calls the
 * DLNA state functions and returns the result as ordered JSON.
 */
#include "lan_commands.h"

#include "dlna_state.h"

namespace vone::lan {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult lan_media_start(Invocation& args)
{
    auto const folders = args.text_list("folders");
    // The cast keeps the low 16 bits, so a port argument of 70000 becomes 4464.
    auto const port = static_cast<std::uint16_t>(args.unsigned_integer("port"));
    auto const name = args.text("name");
    return OrderedJson(VONE_TRY(dlna_start(folders, port, name)));
}

CommandResult lan_media_status(Invocation&) { return OrderedJson(dlna_status()); }

CommandResult lan_media_stop(Invocation&) { return OrderedJson(dlna_stop()); }

} // namespace

void bind_lan_commands(core::CommandBindings& bindings)
{
    bindings.bind("lan_media_start", lan_media_start);
    bindings.bind("lan_media_status", lan_media_status);
    bindings.bind("lan_media_stop", lan_media_stop);
}

} // namespace vone::lan
