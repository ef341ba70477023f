// The line the runner prints for one reply: {"ok":true,"value":…} or {"ok":false,"error":"…"},
// led by the request's "id" in a batch.
#pragma once

#include "core/dispatcher.h"
#include "core/json_decode.h"

#include <string>

namespace vone::runner {

// The value goes out as the page receives it, members in reply order; no newline at the end.
std::string reply_line(core::Reply const& reply);
std::string reply_line(core::Json const& id, core::Reply const& reply);

} // namespace vone::runner
