/*
 * Binds the media command names to handlers that read their named arguments from the Invocation
 * and call the peak, speech, proxy, conversion, export and blob functions. Each handler turns its
 * result into the command's reply. Export status and cancel read or change the process-wide export
 * record that a running video_export_ffmpeg updates.
 */
#include "video_commands.h"

#include "audio_analysis.h"
#include "media_convert.h"
#include "temp_blob.h"
#include "video_export.h"

namespace vone::media {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;
using core::reply;

CommandResult video_extract_peaks(Invocation& args)
{
    auto const input = args.text("inputPath");
    // The bin count is passed as read; a failure from compute_peaks is returned unchanged, and
    // only a success is turned into JSON.
    auto peaks = compute_peaks(input, args.unsigned_integer("bins"));
    if (!peaks)
        return std::move(peaks).error();
    return peaks_to_json(*peaks);
}

CommandResult video_detect_speech(Invocation& args) { return reply(detect_speech(args.text("inputPath"))); }

CommandResult video_generate_proxy(Invocation& args) { return reply(build_proxy(args.text("inputPath"))); }

CommandResult media_transcode_compatible(Invocation& args)
{
    auto const path = args.text("filePath");
    return reply(convert_media(path, args.boolean("forceFullVideo")));
}

// The request is filled field by field from the page's arguments; out-of-range fps and crf are not
// rejected here, because format_arguments clamps them when the ffmpeg arguments are built.
CommandResult video_export_ffmpeg(Invocation& args)
{
    VideoExportRequest request;
    request.input_path = args.text("inputPath");
    request.output_path = args.text("outputPath");
    request.format = args.text("format");
    request.width = static_cast<std::uint32_t>(args.unsigned_integer("width"));
    request.height = static_cast<std::uint32_t>(args.unsigned_integer("height"));
    request.fps = static_cast<std::uint32_t>(args.unsigned_integer("fps"));
    request.crf = static_cast<std::uint32_t>(args.unsigned_integer("crf"));
    request.duration_sec = args.number("durationSec");
    // With this set, the export deletes its input afterwards, but only when resolve_temp_blob
    // finds that input inside the temporary blob folder.
    request.cleanup_input = args.boolean("cleanupInput");
    return reply(run_video_export(request));
}

// Status takes no arguments and replies with a copy of the current export record, which may be a
// finished, failed or never-started state.
CommandResult video_export_status(Invocation&) { return OrderedJson(current_export_state()); }

// The reply is true only when an ffmpeg was running and was killed; the record is marked cancelled
// either way.
CommandResult video_export_cancel(Invocation&) { return OrderedJson(cancel_video_export()); }

CommandResult video_save_temp_blob(Invocation& args)
{
    auto const bytes = args.bytes("bytes");
    return reply(save_temp_blob(bytes, args.text("ext")));
}

} // namespace

// These strings are the command names the pages send; each one maps to exactly one handler above.
void bind_video_commands(core::CommandBindings& bindings)
{
    bindings.bind("media_transcode_compatible", media_transcode_compatible);
    bindings.bind("video_detect_speech", video_detect_speech);
    bindings.bind("video_export_cancel", video_export_cancel);
    bindings.bind("video_export_ffmpeg", video_export_ffmpeg);
    bindings.bind("video_export_status", video_export_status);
    bindings.bind("video_extract_peaks", video_extract_peaks);
    bindings.bind("video_generate_proxy", video_generate_proxy);
    bindings.bind("video_save_temp_blob", video_save_temp_blob);
}

} // namespace vone::media
