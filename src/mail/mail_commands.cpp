#include "mail_commands.h"

#include "eml_file.h"
#include "mail_accounts.h"

#include <chrono>

namespace vone::mail {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult mail_providers(Invocation&)
{
    auto reply = OrderedJson::object();
    for (auto const& [key, preset] : mail_provider_presets())
        reply[key] = preset;
    return reply;
}

CommandResult mail_get_accounts_command(Invocation&) { return OrderedJson(mail_get_accounts()); }

CommandResult mail_save_account_command(Invocation& args)
{
    auto input = decode_mail_account_input(args.member("acc"));
    if (!input)
        return args.reject("acc", input.error());
    auto saved = mail_save_account(input.value(), std::chrono::system_clock::now());
    if (!saved)
        return std::move(saved).error();
    return OrderedJson(saved.value());
}

CommandResult mail_delete_account_command(Invocation& args)
{
    VONE_TRY_VOID(mail_delete_account(args.text("id")));
    return OrderedJson(true);
}

CommandResult mail_open_eml_command(Invocation& args)
{
    return OrderedJson(VONE_TRY(mail_open_eml(args.text("filePath"), std::chrono::system_clock::now())));
}

} // namespace

void bind_mail_commands(core::CommandBindings& bindings)
{
    bindings.bind("mail_delete_account", mail_delete_account_command);
    bindings.bind("mail_get_accounts", mail_get_accounts_command);
    bindings.bind("mail_open_eml", mail_open_eml_command);
    bindings.bind("mail_providers", mail_providers);
    bindings.bind("mail_save_account", mail_save_account_command);
}

} // namespace vone::mail
