/*
 * Binds the two updater commands. The check answers the UpdateInfo record as JSON. The download
 * passes the page's "downloadUrl" to download_and_run_update and answers the saved file's path, or
 * its error as the command's failure.
 */
#include "updater/updater_commands.h"

#include "updater/installer.h"

namespace vone::updater {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

// Never rejects: check_for_update answers the offline record for every failure.
CommandResult updater_check(Invocation&) { return OrderedJson(check_for_update()); }

CommandResult updater_download_and_run(Invocation& args)
{
    auto path = download_and_run_update(args.text("downloadUrl"));
    if (!path)
        return path.error();
    return OrderedJson(path.value());
}

} // namespace

void bind_updater_commands(core::CommandBindings& bindings)
{
    bindings.bind("updater_check", updater_check);
    bindings.bind("updater_download_and_run", updater_download_and_run);
}

} // namespace vone::updater
