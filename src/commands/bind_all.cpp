/*
 * Turns the command areas into one set of bound commands. bind_backend_commands hands the same
 * CommandBindings table to each area's binder in turn: core, documents, LAN, mail, media, photo,
 * tools and updater. Each binder adds its own commands to that table. Only the core binder also
 * gets the startup file state.
 */
#include "commands/bind_all.h"

#include "core/core_commands.h"
#include "documents/documents_commands.h"
#include "documents/letter_models.h"
#include "lan/drop_commands.h"
#include "lan/lan_commands.h"
#include "mail/mail_commands.h"
#include "mail/sending_commands.h"
#include "media/media_commands.h"
#include "media/stream_commands.h"
#include "media/subtitle_commands.h"
#include "media/video_commands.h"
#include "photo/photo_commands.h"
#include "tools/file_commands.h"
#include "tools/file_tools_commands.h"
#include "tools/tools_commands.h"
#include "tools/vault_commands.h"
#include "updater/updater_commands.h"

namespace vone {

// The caller owns both bindings and startup_file. Each binder writes into them and keeps nothing
// of its own.
void bind_backend_commands(core::CommandBindings& bindings, core::StartupFileState& startup_file)
{
    // This is the only binder that receives startup_file. Every other call below gets bindings
    // alone.
    core::bind_core_commands(bindings, startup_file);
    docs::bind_documents_commands(bindings);
    docs::bind_letter_model_commands(bindings);
    lan::bind_drop_commands(bindings);
    lan::bind_lan_commands(bindings);
    mail::bind_mail_commands(bindings);
    mail::bind_sending_commands(bindings);
    media::bind_media_commands(bindings);
    media::bind_stream_commands(bindings);
    media::bind_subtitle_commands(bindings);
    media::bind_video_commands(bindings);
    photo::bind_photo_commands(bindings);
    tools::bind_tools_commands(bindings);
    tools::bind_file_tools_commands(bindings);
    tools::bind_vault_commands(bindings);
    tools::bind_file_commands(bindings);
    updater::bind_updater_commands(bindings);
}

} // namespace vone
