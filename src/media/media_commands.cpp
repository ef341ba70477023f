#include "media_commands.h"

#include "ffmpeg_locator.h"
#include "media_probe.h"
#include "texts.h"

namespace vone::media {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

CommandResult media_ffmpeg_status(Invocation&)
{
    auto const ffmpeg = locate_ffmpeg();
    if (!ffmpeg)
        return OrderedJson(nullptr);
    return OrderedJson(*ffmpeg);
}

// Nothing is installed: the command only tells the page where ffmpeg is, or how to get it.
CommandResult media_install_ffmpeg(Invocation&)
{
    auto const ffmpeg = locate_ffmpeg();
    if (!ffmpeg)
        return Error { std::string(texts::INSTALL_FFMPEG) };
    return OrderedJson(*ffmpeg);
}

CommandResult media_probe(Invocation& args) { return OrderedJson(probe_media(args.text("filePath"))); }

} // namespace

void bind_media_commands(core::CommandBindings& bindings)
{
    bindings.bind("media_ffmpeg_status", media_ffmpeg_status);
    bindings.bind("media_install_ffmpeg", media_install_ffmpeg);
    bindings.bind("media_probe", media_probe);
}

} // namespace vone::media
