/*
 * Registers three named command handlers with the dispatcher: sending a message, testing an
 * account's servers, and the browser OAuth sign-in. Each handler reads its arguments from the
 * invocation and rejects an undecodable one by naming that argument. Results go back as JSON, and
 * errors from the mail layer propagate through VONE_TRY.
 */
#include "sending_commands.h"

#include "mail_sending.h"
#include "oauth_login.h"

namespace vone::mail {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult mail_send_command(Invocation& args)
{
    auto const account = args.text("accountId");
    auto payload = decode_send_mail_payload(args.member("payload"));
    if (!payload)
        return args.reject("payload", payload.error());
    // The send time is taken here, when the command runs.
    return OrderedJson(VONE_TRY(mail_send_message(account, payload.value(), std::chrono::system_clock::now())));
}

CommandResult mail_test_account_command(Invocation& args)
{
    auto input = decode_mail_account_input(args.member("acc"));
    if (!input)
        return args.reject("acc", input.error());
    VONE_TRY_VOID(mail_test_account(input.value()));
    // Success carries no data beyond true.
    return OrderedJson(true);
}

CommandResult mail_oauth_browser_login_command(Invocation& args)
{
    // Returns the access token itself as a JSON string. The call blocks until the browser comes
    // back or the sign-in's wait runs out.
    return OrderedJson(VONE_TRY(oauth_loopback_login(args.text("provider"), args.text("clientId"), args.text("clientSecret"))));
}

} // namespace

void bind_sending_commands(core::CommandBindings& bindings)
{
    bindings.bind("mail_send", mail_send_command);
    bindings.bind("mail_test_account", mail_test_account_command);
    bindings.bind("mail_oauth_browser_login", mail_oauth_browser_login_command);
}

} // namespace vone::mail
