/*
 * Command handlers for protecting, shredding and hashing one file. Each handler reads its named
 * text arguments from the invocation, calls the matching tool and answers through reply.
 * bind_file_commands registers the four handlers in the command table under their command names.
 */
#include "file_commands.h"

#include "file_hashes.h"
#include "protected_file.h"
#include "shredder.h"

namespace vone::tools {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult fs_encrypt_file(Invocation& args)
{
    auto const input = args.text("inputPath");
    auto const output = args.text("outputPath");
    auto const password = args.text("password");
    return reply(encrypt_file(input, output, password));
}

CommandResult fs_decrypt_file(Invocation& args)
{
    auto const input = args.text("inputPath");
    auto const output = args.text("outputPath");
    auto const password = args.text("password");
    return reply(decrypt_file(input, output, password));
}

// Only the path is taken here; the shredding and its failures come from shred_file and reach the
// caller through reply.
CommandResult fs_shred_file(Invocation& args)
{
    return reply(shred_file(args.text("filePath")));
}

CommandResult fs_hash_file(Invocation& args) { return reply(hash_file(args.text("filePath"))); }

} // namespace

void bind_file_commands(core::CommandBindings& bindings)
{
    bindings.bind("fs_decrypt_file", fs_decrypt_file);
    bindings.bind("fs_encrypt_file", fs_encrypt_file);
    bindings.bind("fs_hash_file", fs_hash_file);
    bindings.bind("fs_shred_file", fs_shred_file);
}

} // namespace vone::tools
