#include "parallel_pool.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vone::core {

namespace {

// One arena for the whole process, sized to the machine, so that calls made at the same time from
// several command threads share its workers instead of each starting its own.
tbb::task_arena& shared_arena()
{
    static tbb::task_arena arena;
    return arena;
}

} // namespace

void parallel_for_each_index(std::size_t count, std::function<void(std::size_t)> const& item)
{
    if (count == 0)
        return;
    shared_arena().execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, count, 1),
            [&](tbb::blocked_range<std::size_t> const& range) {
                for (auto index = range.begin(); index != range.end(); ++index) {
                    try {
                        item(index);
                    } catch (...) {
                        // The item's slot keeps its default (failed) outcome.
                    }
                }
            },
            tbb::simple_partitioner());
    });
}

} // namespace vone::core
