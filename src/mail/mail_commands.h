// The commands of the mail engine: accounts and presets, message lists and whole messages.
#pragma once

#include "core/dispatcher.h"

namespace vone::mail {

void bind_mail_commands(core::CommandBindings& bindings);

} // namespace vone::mail
