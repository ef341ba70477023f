// The process's one data-parallel worker pool, for work that fans out over many independent items
// (photo entries, thumbnails, batch conversions, file hashes of a scan).
#pragma once

#include <cstddef>
#include <functional>

namespace vone::core {

// Runs item(0) … item(count - 1) on the pool and returns when every item has ended. Items are handed
// out one at a time, so one slow item never holds back a block of others. An exception that leaves an
// item ends that item only; the caller records each item's outcome in its own slot.
void parallel_for_each_index(std::size_t count, std::function<void(std::size_t)> const& item);

} // namespace vone::core
