// A batch: requests read one per line and dispatched as a page's calls are, in one process, so that
// what a command starts (a server, an export) is still there for the requests that follow.
#pragma once

#include "core/dispatcher.h"
#include "main_loop.h"

#include <istream>
#include <ostream>

namespace vone::runner {

// Reads input on a thread of its own while the calling thread runs the loop that stands in for the
// UI thread. Each reply is written as one line, flushed, as soon as it comes, so replies of calls on
// the job pool come in the order they finish. Returns once input has ended and every reply is out.
void run_batch(std::istream& input, std::ostream& output, core::Dispatcher& dispatcher, MainLoop& loop);

} // namespace vone::runner
