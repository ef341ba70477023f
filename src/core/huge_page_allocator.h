// An allocator for buffers that may grow to many megabytes (a batch line carrying a payload): a large
// block is aligned on huge pages and offered them, so that it is made present 2 MiB at a time instead
// of 4 KiB at a time. Where each page fault is slow, that is most of what filling such a buffer costs.
// Small blocks come from the usual allocator.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace vone::core {

template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(HugePageAllocator<U> const&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        auto const bytes = count * sizeof(T);
        if (bytes < HUGE_PAGE)
            return std::allocator<T>().allocate(count);
        auto const rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* block = std::aligned_alloc(HUGE_PAGE, rounded);
        if (!block)
            throw std::bad_alloc();
        (void)::madvise(block, rounded, MADV_HUGEPAGE); // only advice: without it, the block works as any
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        if (count * sizeof(T) < HUGE_PAGE)
            std::allocator<T>().deallocate(block, count);
        else
            std::free(block);
    }

    template <typename U>
    bool operator==(HugePageAllocator<U> const&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t HUGE_PAGE = 2 << 20;
};

} // namespace vone::core
