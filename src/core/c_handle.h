// Owners for C handles: CHandle for plain free functions, RefPtr for reference-counted objects.
#pragma once

#include <memory>
#include <utility>

namespace vone {

template <typename T, auto Free>
struct CFree {
    void operator()(T* p) const noexcept
    {
        if (p)
            Free(p);
    }
};

template <typename T, auto Free>
using CHandle = std::unique_ptr<T, CFree<T, Free>>;

// RefPtr holds one reference: adopt() takes over a reference the caller owns ("transfer full"),
// ref() adds a reference to a borrowed pointer ("transfer none").
template <typename T, auto Ref, auto Unref>
class RefPtr {
public:
    RefPtr() = default;
    static RefPtr adopt(T* p) { return RefPtr(p); }
    static RefPtr ref(T* p)
    {
        if (p)
            Ref(p);
        return RefPtr(p);
    }
    RefPtr(RefPtr const& other)
        : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            Ref(m_ptr);
    }
    RefPtr(RefPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~RefPtr()
    {
        if (m_ptr)
            Unref(m_ptr);
    }
    T* get() const { return m_ptr; }
    T* release() { return std::exchange(m_ptr, nullptr); }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    explicit RefPtr(T* p)
        : m_ptr(p)
    {
    }
    T* m_ptr = nullptr;
};

// Runs a one-off cleanup when the scope ends.
template <typename Fn>
class ScopeExit {
public:
    explicit ScopeExit(Fn fn)
        : m_fn(std::move(fn))
    {
    }
    ScopeExit(ScopeExit const&) = delete;
    ScopeExit& operator=(ScopeExit const&) = delete;
    ~ScopeExit() { m_fn(); }

private:
    Fn m_fn;
};

} // namespace vone
