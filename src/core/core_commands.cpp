/*
 * Binds the commands the core answers itself to their bodies. Each body reads its arguments
 * through the Invocation and returns either a JSON value or an error, which the dispatcher turns
 * into the call's reply. File reads go through read_file_for_front_end and are written with
 * to_json. The startup file state is captured by reference, so it must outlive the bindings that
 * hold these bodies.
 */
#include "core_commands.h"

#include "file_associations.h"
#include "file_read.h"
#include "recents.h"
#include "store.h"
#include "sys.h"
#include "text_encoding.h"

namespace vone::core {

namespace {

// An error passes through unchanged and becomes the call's failure text.
CommandResult reply_file(Result<FileReadResult> file)
{
    if (!file)
        return std::move(file).error();
    return to_json(*file);
}

} // namespace

Result<std::string> read_text_file(std::string const& path)
{
    // A failed read returns the system's error here, before any decoding.
    auto const bytes = VONE_TRY(sys::read_regular_file(path));
    return decode_text_file(bytes);
}

std::optional<std::string> cached_letter_models()
{
    auto text = sys::read_file(app_data_dir() + "/cache/ombrelis-models.json");
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    // Blank includes empty: a file holding only spaces and newlines gives nothing, as does one
    // that is missing or not UTF-8.
    if (text->find_first_not_of(" \t\n\r\f\v") == std::string::npos)
        return std::nullopt;
    return std::move(text).value();
}

std::optional<FileReadResult> take_startup_file(StartupFileState& state)
{
    // The path is taken before the read, so a file that cannot be read is not offered again.
    auto const path = state.take();
    if (!path)
        return std::nullopt;
    // An unreadable file also gives nothing, so the caller sees the same null as when no file was
    // named.
    auto file = read_file_for_front_end(*path);
    if (!file)
        return std::nullopt;
    return std::move(file).value();
}

void bind_core_commands(CommandBindings& bindings, StartupFileState& startup_file)
{
    bindings.bind("store_get", [](Invocation& call) -> CommandResult {
        auto const key = call.text("key");
        return OrderedJson(load_store_json(key, call.take_json("fallback")));
    });
    bindings.bind("store_set", [](Invocation& call) -> CommandResult {
        auto const key = call.text("key");
        auto const value = call.take_json("value");
        // The store document's lock lasts until the lambda returns, so it is held across the save.
        auto const lock = lock_store_document(key);
        VONE_TRY_VOID(save_store_json(key, value));
        return OrderedJson(true);
    });
    bindings.bind("sys_take_startup_file", [&startup_file](Invocation&) -> CommandResult {
        auto file = take_startup_file(startup_file);
        return file ? to_json(*file) : OrderedJson(nullptr);
    });
    bindings.bind("fs_read_direct", [](Invocation& call) { return reply_file(read_file_for_front_end(call.text("filePath"))); });
    bindings.bind("fs_get_recents", [](Invocation&) -> CommandResult { return serialize_recent_files(load_recent_files()); });
    bindings.bind("fs_read_text", [](Invocation& call) -> CommandResult {
        return OrderedJson(VONE_TRY(read_text_file(call.text("filePath"))));
    });
    bindings.bind("docs_get_cached_ombrelis_models", [](Invocation&) -> CommandResult {
        auto text = cached_letter_models();
        return text ? OrderedJson(std::move(*text)) : OrderedJson(nullptr);
    });
    bindings.bind("sys_register_defaults", [](Invocation&) -> CommandResult { return to_json(register_file_associations()); });
    bindings.bind("sys_open_defaults_settings", [](Invocation&) -> CommandResult {
        (void)register_file_associations();
        return OrderedJson(true);
    });
    bindings.bind("sys_supported_extensions", [](Invocation&) -> CommandResult { return to_json(file_association_table()); });
}

} // namespace vone::core
