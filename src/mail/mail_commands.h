// The account and preset commands of the mail engine.
#pragma once

#include "core/dispatcher.h"

namespace vone::mail {

void bind_mail_commands(core::CommandBindings& bindings);

} // namespace vone::mail
