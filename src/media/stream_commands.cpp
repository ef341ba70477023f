/*
 * Binds the two URL commands. Each one reads its arguments, makes sure the stream server is
 * running, and returns a URL that carries this run's token.
 */
#include "stream_commands.h"

#include "stream_access.h"
#include "stream_request.h"
#include "stream_server.h"
#include "texts.h"

#include "core/fill.h"

namespace vone::media {

namespace {

using core::CommandResult;
using core::Invocation;

Result<std::uint16_t> running_server()
{
    // The port comes from media_server_start. On failure its error text is placed into
    // MEDIA_SERVER_UNAVAILABLE, and the system error is kept.
    auto port = media_server_start();
    if (!port)
        return Error { fill(texts::MEDIA_SERVER_UNAVAILABLE, port.error().text), port.error().os_error };
    return port;
}

CommandResult media_stream_url(Invocation& args)
{
    auto const path = args.text("filePath");
    auto const port = VONE_TRY(running_server());
    return core::OrderedJson(stream_url(port, path, media_stream_token()));
}

CommandResult media_live_url(Invocation& args)
{
    auto const path = args.text("filePath");
    auto const start = args.number("startSec");
    auto const mode = args.text("mode");
    auto const port = VONE_TRY(running_server());
    // The mode text is passed as given; live_url reduces it to "full" or "audio".
    return core::OrderedJson(live_url(port, path, start, mode, media_stream_token()));
}

} // namespace

void bind_stream_commands(core::CommandBindings& bindings)
{
    bindings.bind("media_live_url", media_live_url);
    bindings.bind("media_stream_url", media_stream_url);
}

} // namespace vone::media
