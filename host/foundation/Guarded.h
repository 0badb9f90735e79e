#pragma once
// A value and the mutex that guards it. Every access goes through with(), get() or set(), so no reader
// forgets the lock and no lock outlives the access: with() hands the value to a function and returns
// that function's result by value, never a reference into the guarded value.
//
// Nothing that may call back into other code (observers, completions, another guarded value of the same
// owner) belongs inside with(): take what is needed out, leave, then call.
#include <mutex>
#include <utility>

namespace host {

template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Runs f(value) under the lock and answers its result (a copy: `auto` drops references).
    template <class F>
    auto with(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }
    template <class F>
    auto with(F&& f) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(std::as_const(m_value));
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    // Sets the value and answers the one it replaced.
    T exchange(T value)
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_value, std::move(value));
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace host
