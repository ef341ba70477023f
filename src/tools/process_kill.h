// Ends another process with SIGKILL, at the user's request from the task manager.
#pragma once

#include "core/result.h"

#include <cstdint>

namespace vone::tools {

// Refuses this program itself (its process, any of its threads, its process group) and ids that no
// process can have. The signal goes through a process descriptor, so that an id reused by a new
// process between the check and the signal is never hit.
Result<void> kill_process(std::uint32_t pid);

} // namespace vone::tools
