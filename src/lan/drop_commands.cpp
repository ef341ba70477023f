/*
 * Turns each drop_* command into a call on the transfer server's state and returns that call's
 * record as ordered JSON. The handlers only read their arguments and forward them; the starting,
 * stopping, file listing, note storing and inbox opening happen in the functions they call.
 */
#include "drop_commands.h"

#include "drop_server.h"
#include "drop_state.h"

namespace vone::lan {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult drop_start(Invocation& args)
{
    auto const port = static_cast<std::uint16_t>(args.unsigned_integer("port"));
    return OrderedJson(VONE_TRY(start_quick_drop(port)));
}

CommandResult drop_status(Invocation&) { return OrderedJson(quick_drop_status()); }

CommandResult drop_stop(Invocation&) { return OrderedJson(stop_quick_drop()); }

CommandResult drop_set_files(Invocation& args) { return OrderedJson(set_quick_drop_files(args.text_list("paths"))); }

CommandResult drop_set_note(Invocation& args) { return OrderedJson(set_quick_drop_note(args.text("note"))); }

CommandResult drop_open_inbox(Invocation&) { return OrderedJson(open_quick_drop_inbox()); }

} // namespace

// Registers the six handlers; the string given to each bind is the name a caller invokes.
void bind_drop_commands(core::CommandBindings& bindings)
{
    bindings.bind("drop_open_inbox", drop_open_inbox);
    bindings.bind("drop_set_files", drop_set_files);
    bindings.bind("drop_set_note", drop_set_note);
    bindings.bind("drop_start", drop_start);
    bindings.bind("drop_status", drop_status);
    bindings.bind("drop_stop", drop_stop);
}

} // namespace vone::lan
