#pragma once

// rt::Result<T>: what an operation of the system's own APIs gives back, a
// value or an error. The error carries a code (each API names its codes)
// and a UTF-8 message for the user, whole sentences that say what failed
// and where. Like std::expected, with an implicit conversion from the value
// and from rt::Error:
//
//     rt::Result<Account> find(std::string_view name)
//     {
//         if (name.empty())
//             return rt::Error { Code::Invalid, "El nombre está vacío." };
//         return Account { ... };
//     }
//
// Asking a failed result for its value, or a good one for its error, is a
// broken invariant: the process stops with a message, in every build.
// Result<void> is the form for operations that give nothing back.
//
// An error handed up unchanged is written with RT_TRY, which gives the
// value of a good result and otherwise returns its error from the function
// around it (any function whose result an rt::Error converts to):
//
//     rt::Result<Account> load(std::string_view name)
//     {
//         auto rows = RT_TRY(store.query(sql, { name }));   // Rows
//         RT_TRY(check(rows));                             // Result<void>
//         return accountOf(rows);
//     }

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace rt {

struct Error {
    int code = 0;
    std::string message; // UTF-8, for the user
};

namespace detail {

[[noreturn]] inline void resultMisuse(const char* what)
{
    std::fprintf(stderr, "rt::Result: %s\n", what);
    std::abort();
}

}

template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, Error>);

public:
    template <class U = T>
    requires(
        std::is_constructible_v<T,
            U&&> && !std::is_same_v<std::remove_cvref_t<U>, Error> && !std::is_same_v<std::remove_cvref_t<U>, Result>)
        Result(U&& value)
        : m_state(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        if (!ok())
            detail::resultMisuse("value() of a failed result");
        return std::get<0>(m_state);
    }
    const T& value() const&
    {
        if (!ok())
            detail::resultMisuse("value() of a failed result");
        return std::get<0>(m_state);
    }
    T&& value() && { return std::move(value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const&
    {
        return ok() ? std::get<0>(m_state) : static_cast<T>(std::forward<U>(fallback));
    }

    const Error& error() const
    {
        if (ok())
            detail::resultMisuse("error() of a good result");
        return std::get<1>(m_state);
    }

    // The value, moved out (RT_TRY).
    T take() && { return std::move(value()); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    const Error& error() const
    {
        if (ok())
            detail::resultMisuse("error() of a good result");
        return m_error;
    }

    void take() && { }

private:
    Error m_error;
    bool m_failed = false;
};

}

// A statement expression (GCC and Clang): the value of a good result, or
// a return of its error.
#define RT_TRY(expression)                  \
    ({                                      \
        auto rt_try_result_ = (expression); \
        if (!rt_try_result_)                \
            return rt_try_result_.error();  \
        std::move(rt_try_result_).take();   \
    })
