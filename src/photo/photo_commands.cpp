/*
 * Exposes the photo engine as named commands. Each handler reads its arguments from the invocation
 * by key, calls one engine function and turns the outcome into the command's answer.
 * bind_photo_commands registers every handler under its command name.
 */
#include "photo_commands.h"

#include "explorer_roots.h"
#include "image_save.h"
#include "photo_batch.h"
#include "photo_listing.h"
#include "thumbnails.h"

namespace vone::photo {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult photo_list_dir(Invocation& args)
{
    auto const dir_path = args.text("dirPath");
    bool const recursive = args.boolean("recursive");
    // When maxItems is absent, list_photo_folder falls back to its own default limit. Its Result
    // is passed through reply.
    return reply(list_photo_folder(dir_path, recursive, args.optional_unsigned("maxItems")));
}

CommandResult photo_get_thumbnails(Invocation& args)
{
    auto const paths = args.text_list("paths");
    return OrderedJson(photo_thumbnails(paths, args.optional_unsigned("maxSize")));
}

// Width and height are narrowed to 32 bits, and a missing quality takes DEFAULT_QUALITY. The byte
// buffer is moved into the encoder rather than kept here.
CommandResult photo_encode_rgba_to_file(Invocation& args)
{
    auto rgba = args.bytes("rgbaBytes");
    auto const width = static_cast<std::uint32_t>(args.unsigned_integer("width"));
    auto const height = static_cast<std::uint32_t>(args.unsigned_integer("height"));
    auto const output_path = args.text("outputPath");
    auto const format = args.text("format");
    auto const quality = static_cast<int>(args.optional_unsigned("quality").value_or(DEFAULT_QUALITY));
    return reply(encode_rgba_image(std::move(rgba), width, height, output_path, format, quality));
}

CommandResult photo_batch_convert(Invocation& args)
{
    // Every job is decoded before any file is touched: one bad job rejects the whole call.
    std::vector<PhotoBatchJob> jobs;
    // A job that fails to decode ends the loop at once, so the answer names the "jobs" argument
    // with that job's error and run_photo_batch is never reached.
    for (auto const& element : args.member("jobs")) {
        auto job = decode_photo_batch_job(element);
        if (!job)
            return args.reject("jobs", job.error());
        jobs.push_back(std::move(job).value());
    }
    return OrderedJson(run_photo_batch(jobs));
}

CommandResult explorer_roots_command(Invocation&) { return OrderedJson(photo_explorer_roots()); }

CommandResult photo_open_folder(Invocation& args) { return OrderedJson(open_photo_folder(args.text("dirPath"))); }

} // namespace

void bind_photo_commands(core::CommandBindings& bindings)
{
    bindings.bind("photo_batch_convert", photo_batch_convert);
    bindings.bind("photo_encode_rgba_to_file", photo_encode_rgba_to_file);
    bindings.bind("photo_explorer_roots", explorer_roots_command);
    bindings.bind("photo_get_thumbnails", photo_get_thumbnails);
    bindings.bind("photo_list_dir", photo_list_dir);
    bindings.bind("photo_open_folder", photo_open_folder);
}

} // namespace vone::photo
