/*
 * Holds a success value at variant index 0 or an Error at index 1; ok() and the bool conversion
 * read that index, and value(), * and -> throw std::logic_error carrying the error's reason when
 * an error is held.
 */
#pragma once
// A value or an error with the application's integer code and reason text.
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace host {

struct Error {
    long long code = 0;
    std::string reason;

    bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] ErrorOr {
public:
    // Both constructors are implicit, so a function returning ErrorOr<T> can simply return a T or
    // an Error.
    ErrorOr(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value()
    {
        if (!ok())
            throw std::logic_error("ErrorOr holds an error: " + error().reason);
        return std::get<0>(m_data);
    }
    const T& value() const
    {
        if (!ok())
            throw std::logic_error("ErrorOr holds an error: " + error().reason);
        return std::get<0>(m_data);
    }
    // Returns a copy of the held value, or the moved fallback when an error is held.
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_data) : std::move(fallback); }
    // Call only when ok() is false: on a held value std::get throws std::bad_variant_access.
    const Error& error() const { return std::get<1>(m_data); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

private:
    std::variant<T, Error> m_data;
};

// For operations that succeed with nothing to return.
template <>
class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_ok(false), m_error(std::move(error)) {}
    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    // While ok, m_error stays default-built with code 0 and an empty reason.
    bool m_ok = true;
    Error m_error;
};

} // namespace host
