// The commands that send mail, test an account's servers and sign in through the browser.
#pragma once

#include "core/dispatcher.h"

namespace vone::mail {

void bind_sending_commands(core::CommandBindings& bindings);

} // namespace vone::mail
