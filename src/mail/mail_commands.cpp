/*
 * Connects the command names the pages send to the mail engine. Each handler reads its named
 * arguments from the Invocation, calls one engine function and builds an OrderedJson reply from
 * the result. VONE_TRY hands an engine error straight back as the command's error, and the other
 * handlers pass their Result to reply(). bind_mail_commands registers all fourteen handlers under
 * their names; a handler is reachable only through that registration.
 */
#include "mail_commands.h"

#include "eml_file.h"
#include "imap_operations.h"
#include "mail_accounts.h"
#include "mail_folders.h"
#include "message_body.h"
#include "message_list.h"

#include <chrono>

namespace vone::mail {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult mail_providers(Invocation&)
{
    // The presets become one object keyed by preset key, in the std::map's key order. Each value
    // goes through the preset's own JSON conversion.
    auto reply = OrderedJson::object();
    for (auto const& [key, preset] : mail_provider_presets())
        reply[key] = preset;
    return reply;
}

// mail_get_accounts has already cleared password_enc in each account, so no stored secret reaches
// the page.
CommandResult mail_get_accounts_command(Invocation&) { return OrderedJson(mail_get_accounts()); }

CommandResult mail_save_account_command(Invocation& args)
{
    // The whole account arrives as the member acc. A decode failure is reported against that
    // member, and nothing is saved.
    auto input = decode_mail_account_input(args.member("acc"));
    if (!input)
        return args.reject("acc", input.error());
    // The clock is read here, so a new account's id and created_at come from the time of the
    // command.
    return reply(mail_save_account(input.value(), std::chrono::system_clock::now()));
}

CommandResult mail_delete_account_command(Invocation& args)
{
    // Success is the bare value true. An unreadable accounts document or a write failure comes
    // back as the error.
    VONE_TRY_VOID(mail_delete_account(args.text("id")));
    return OrderedJson(true);
}

CommandResult mail_open_eml_command(Invocation& args)
{
    // The time is passed in with the file path, so the engine function reads no clock of its own.
    return OrderedJson(VONE_TRY(mail_open_eml(args.text("filePath"), std::chrono::system_clock::now())));
}

// Narrows the uid argument to 32 bits with a static_cast, the width of an IMAP UID.
std::uint32_t uid_argument(Invocation& args) { return static_cast<std::uint32_t>(args.unsigned_integer("uid")); }

CommandResult mail_fetch_messages_command(Invocation& args)
{
    // Account and folder are read into locals before the call, which fixes the order the arguments
    // are read in; within one call's argument list, C++ leaves the evaluation order unspecified.
    auto const account = args.text("accountId");
    auto const folder = args.text("folder");
    // The limit is passed unchanged, together with the current time.
    return OrderedJson(VONE_TRY(
        mail_fetch_list(account, folder, args.unsigned_integer("limit"), std::chrono::system_clock::now())));
}

CommandResult mail_fetch_body_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto const folder = args.text("folder");
    return OrderedJson(VONE_TRY(mail_fetch_body(account, folder, uid_argument(args), std::chrono::system_clock::now())));
}

CommandResult mail_list_folders_command(Invocation& args)
{
    return OrderedJson(VONE_TRY(mail_list_folders(args.text("accountId"))));
}

CommandResult mail_delete_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto const folder = args.text("folder");
    // Account, folder and uid together identify the single message to delete.
    return reply(mail_delete(account, folder, uid_argument(args)));
}

CommandResult mail_toggle_flag_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto const folder = args.text("folder");
    auto const uid = uid_argument(args);
    // The boolean flagged is passed through as the state the message's flag should end in.
    return reply(imap_set_flagged(account, folder, uid, args.boolean("flagged")));
}

CommandResult mail_set_seen_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto const folder = args.text("folder");
    auto const uid = uid_argument(args);
    // Likewise, seen is passed through as the state the message's seen flag should end in.
    return reply(imap_set_seen(account, folder, uid, args.boolean("seen")));
}

CommandResult mail_move_message_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto const from = args.text("fromFolder");
    auto const to = args.text("toFolder");
    // Both folder paths come from the page as given, and the message is named by its uid in
    // fromFolder.
    return reply(imap_move_message(account, from, to, uid_argument(args)));
}

CommandResult mail_create_folder_command(Invocation& args)
{
    auto const account = args.text("accountId");
    // The folder name is passed as the page gives it.
    return reply(imap_create_folder(account, args.text("folderName")));
}

CommandResult mail_check_status_command(Invocation& args)
{
    auto const account = args.text("accountId");
    // Reports on one folder of the account, named by the folder argument.
    return OrderedJson(VONE_TRY(imap_folder_status(account, args.text("folder"))));
}

} // namespace

// The string given to bind is the name the pages call, so renaming one breaks that page's call.
void bind_mail_commands(core::CommandBindings& bindings)
{
    bindings.bind("mail_check_status", mail_check_status_command);
    bindings.bind("mail_create_folder", mail_create_folder_command);
    bindings.bind("mail_delete", mail_delete_command);
    bindings.bind("mail_delete_account", mail_delete_account_command);
    bindings.bind("mail_fetch_body", mail_fetch_body_command);
    bindings.bind("mail_fetch_messages", mail_fetch_messages_command);
    bindings.bind("mail_get_accounts", mail_get_accounts_command);
    bindings.bind("mail_open_eml", mail_open_eml_command);
    bindings.bind("mail_list_folders", mail_list_folders_command);
    bindings.bind("mail_move_message", mail_move_message_command);
    bindings.bind("mail_providers", mail_providers);
    bindings.bind("mail_save_account", mail_save_account_command);
    bindings.bind("mail_set_seen", mail_set_seen_command);
    bindings.bind("mail_toggle_flag", mail_toggle_flag_command);
}

} // namespace vone::mail
