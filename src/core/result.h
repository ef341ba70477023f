// Result<T>: a value or an Error carrying the exact text the page receives.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vone {

struct Error {
    std::string text; // exactly what the page receives
    int os_error = 0; // errno of the failing call, when there was one
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value_or_error(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_value_or_error(std::in_place_index<1>, std::move(error))
    {
    }

    bool has_value() const { return m_value_or_error.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_value_or_error); }
    T const& value() const& { return std::get<0>(m_value_or_error); }
    T value() && { return std::get<0>(std::move(m_value_or_error)); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

    Error const& error() const& { return std::get<1>(m_value_or_error); }
    Error error() && { return std::get<1>(std::move(m_value_or_error)); }

private:
    std::variant<T, Error> m_value_or_error;
};

struct Unit { };

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    Error const& error() const& { return m_error; }
    Error error() && { return std::move(m_error); }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace vone

// Evaluates a Result expression; returns its error from the enclosing function, else yields its value.
#define VONE_TRY(expr)                                \
    __extension__({                                   \
        auto _vone_result = (expr);                   \
        if (!_vone_result)                            \
            return std::move(_vone_result).error();   \
        std::move(_vone_result).value();              \
    })

// The same for Result<void>.
#define VONE_TRY_VOID(expr)                           \
    do {                                              \
        auto _vone_result = (expr);                   \
        if (!_vone_result)                            \
            return std::move(_vone_result).error();   \
    } while (0)
