/*
 * Turns each PC-tool command into a call to its tool function: the handler reads its arguments
 * from the Invocation, calls the function, and hands back the result, either wrapped directly as
 * OrderedJson (info, monitor, task manager) or passed through reply (kill, backup). The handlers
 * stay private to this file, and bind_tools_commands is what puts them in the command table.
 */
#include "tools_commands.h"

#include "app_info.h"
#include "backup.h"
#include "process_kill.h"
#include "system_info.h"
#include "task_manager.h"

#include <chrono>

namespace vone::tools {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult sys_info(Invocation&) { return OrderedJson(app_info()); }

// Each call builds a fresh ProcReader, so every reply reads the system again rather than reusing
// an earlier reading.
CommandResult sys_monitor(Invocation&) { return OrderedJson(system_summary(ProcReader())); }

CommandResult sys_task_manager(Invocation& args)
{
    (void)args.boolean("includeGpu"); // accepted for the page's sake; graphics processors are not read here
    return OrderedJson(system_snapshot(ProcReader()));
}

CommandResult sys_kill_process(Invocation& args)
{
    // The table has checked that pid fits in 32 bits.
    return reply(kill_process(static_cast<std::uint32_t>(args.unsigned_integer("pid"))));
}

CommandResult fs_export_backup(Invocation& args)
{
    // The current time is taken here and passed in, so export_backup gets its date from the
    // caller.
    return reply(export_backup(args.text("filePath"), std::chrono::system_clock::now()));
}

CommandResult fs_import_backup(Invocation& args) { return reply(import_backup(args.text("filePath"))); }

} // namespace

// The strings are the command names callers use; each is bound once.
void bind_tools_commands(core::CommandBindings& bindings)
{
    bindings.bind("fs_export_backup", fs_export_backup);
    bindings.bind("fs_import_backup", fs_import_backup);
    bindings.bind("sys_info", sys_info);
    bindings.bind("sys_kill_process", sys_kill_process);
    bindings.bind("sys_monitor", sys_monitor);
    bindings.bind("sys_task_manager", sys_task_manager);
}

} // namespace vone::tools
