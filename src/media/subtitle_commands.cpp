/*
 * Binds the two subtitle commands to the dispatcher. The search returns a JSON array with one
 * object per hit, which is empty when no search path gave any hits. The download returns the saved
 * path and the decoded text.
 */
#include "subtitle_commands.h"

#include "subtitles.h"

namespace vone::media {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

OrderedJson to_json(SubtitleSearchResult const& hit)
{
    return { { "title", hit.title }, { "language", hit.language }, { "fileName", hit.file_name },
        { "rating", hit.rating }, { "downloadUrl", hit.download_url } };
}

CommandResult media_search_subtitles(Invocation& args)
{
    auto const query = args.text("query");
    auto const lang = args.text("lang");
    auto const video_path = args.optional_text("videoPath");
    auto reply = OrderedJson::array();
    for (auto const& hit : search_subtitles(query, lang, video_path))
        reply.push_back(to_json(hit));
    return reply;
}

CommandResult media_download_subtitle(Invocation& args)
{
    auto const url = args.text("downloadUrl");
    auto const video_path = args.optional_text("videoPath");
    auto const lang = args.text("lang");
    // A failed download returns its Error as the command's result, and every such error arises
    // before any file is written.
    auto const result = VONE_TRY(download_subtitle(url, video_path, lang));
    return OrderedJson { { "savedPath", result.saved_path }, { "content", result.content } };
}

} // namespace

void bind_subtitle_commands(core::CommandBindings& bindings)
{
    bindings.bind("media_download_subtitle", media_download_subtitle);
    bindings.bind("media_search_subtitles", media_search_subtitles);
}

} // namespace vone::media
