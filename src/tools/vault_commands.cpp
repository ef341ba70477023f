/*
 * Maps the page's vault commands onto the vault functions. Each body reads its arguments from the
 * Invocation, calls one vault function and turns the resulting value or Result into the reply.
 * bind_vault_commands registers each body under its command name. The bodies keep no state between
 * calls.
 */
#include "vault_commands.h"

#include "texts.h"
#include "vault.h"

#include <chrono>

namespace vone::tools {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult vault_list(Invocation&) { return OrderedJson(decrypt_vault_entries(read_vault())); }

CommandResult vault_save(Invocation& args)
{
    auto entry = decode_vault_entry(args.member("entry"));
    // A malformed entry is refused under the argument name "entry" with the decoder's reason, so
    // nothing reaches the store.
    if (!entry)
        return args.reject("entry", entry.error());
    return reply(save_vault_entry(std::move(entry).value(), std::chrono::system_clock::now()));
}

CommandResult vault_delete(Invocation& args) { return reply(delete_vault_entry(args.text("id"))); }

CommandResult vault_has_pin(Invocation&) { return OrderedJson(has_vault_pin()); }

CommandResult vault_set_pin(Invocation& args)
{
    // A failure passes the vault's error text on unchanged; success replies the literal true
    // rather than an empty result.
    if (auto stored = set_vault_pin(args.text("pin")); !stored)
        return std::move(stored).error();
    return OrderedJson(true);
}

CommandResult vault_verify_pin(Invocation& args)
{
    return reply(verify_vault_pin(args.text("pin")));
}

// No system authenticator is consulted on this platform; the reason is not used.
CommandResult vault_authenticate(Invocation&) { return Error { std::string(texts::HELLO_NOT_CONFIGURED) }; }

} // namespace

void bind_vault_commands(core::CommandBindings& bindings)
{
    bindings.bind("vault_authenticate", vault_authenticate);
    bindings.bind("vault_delete", vault_delete);
    bindings.bind("vault_has_pin", vault_has_pin);
    bindings.bind("vault_list", vault_list);
    bindings.bind("vault_save", vault_save);
    bindings.bind("vault_set_pin", vault_set_pin);
    bindings.bind("vault_verify_pin", vault_verify_pin);
}

} // namespace vone::tools
