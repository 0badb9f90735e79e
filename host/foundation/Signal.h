#pragma once
// A small reactive subject: subscribers are called synchronously in subscription order; a disposable
// ends a subscription (also on destruction). A subscriber added during a delivery is first called on
// the next one; one disposed during a delivery is not called afterwards.
//
// A subject ends once, with completion or an error: the subscribers are told, dropped, and later
// values are ignored; who subscribes after the end is told the end at once.
#include "host/foundation/ErrorOr.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace host {

class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::function<void()> dispose) : m_dispose(std::move(dispose)) {}
    Disposable(Disposable&& other) noexcept : m_dispose(std::move(other.m_dispose)) { other.m_dispose = nullptr; }
    Disposable& operator=(Disposable&& other) noexcept
    {
        if (this != &other) {
            dispose();
            m_dispose = std::move(other.m_dispose);
            other.m_dispose = nullptr;
        }
        return *this;
    }
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    ~Disposable() { dispose(); }

    void dispose()
    {
        if (auto d = std::move(m_dispose)) {
            m_dispose = nullptr;
            d();
        }
    }
    bool isDisposed() const { return !m_dispose; }

private:
    std::function<void()> m_dispose;
};

// A bag of disposables that ends them all together (an owner's subscriptions).
class CompositeDisposable {
public:
    void add(Disposable d) { m_items.push_back(std::move(d)); }
    void dispose() { m_items.clear(); }

private:
    std::vector<Disposable> m_items;
};

template <class T>
class Subject {
public:
    using Handler = std::function<void(const T&)>;
    using CompletedHandler = std::function<void()>;
    using ErrorHandler = std::function<void(const Error&)>;

    Subject() : m_state(std::make_shared<State>()) {}

    [[nodiscard]] Disposable subscribe(Handler handler) { return subscribe(std::move(handler), {}, {}); }
    [[nodiscard]] Disposable subscribe(Handler handler, CompletedHandler completed, ErrorHandler error = {})
    {
        if (m_state->ended) {
            if (m_state->error) {
                if (error)
                    error(*m_state->error);
            } else if (completed) {
                completed();
            }
            return Disposable();
        }
        auto sub = std::make_shared<Subscription>(
            Subscription{std::move(handler), std::move(completed), std::move(error), true});
        m_state->subs.push_back(sub);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Subscription> weakSub = sub;
        return Disposable([weakState, weakSub] {
            auto s = weakSub.lock();
            if (!s)
                return;
            s->active = false;
            if (auto state = weakState.lock())
                std::erase(state->subs, s);
        });
    }

    void sendNext(const T& value)
    {
        if (m_state->ended)
            return;
        auto snapshot = m_state->subs;
        for (const auto& sub : snapshot)
            if (sub->active && sub->next)
                sub->next(value);
    }

    void sendCompleted() { end(std::nullopt); }
    void sendError(Error error) { end(std::move(error)); }

    bool hasEnded() const { return m_state->ended; }
    std::size_t subscriberCount() const { return m_state->subs.size(); }

private:
    struct Subscription {
        Handler next;
        CompletedHandler completed;
        ErrorHandler error;
        bool active;
    };
    struct State {
        std::vector<std::shared_ptr<Subscription>> subs;
        bool ended = false;
        std::optional<Error> error;
    };

    void end(std::optional<Error> error)
    {
        if (m_state->ended)
            return;
        auto state = m_state; // a subscriber may drop the subject
        state->ended = true;
        state->error = error;
        auto snapshot = std::move(state->subs);
        state->subs.clear();
        for (const auto& sub : snapshot) {
            if (!sub->active)
                continue;
            sub->active = false;
            if (error) {
                if (sub->error)
                    sub->error(*error);
            } else if (sub->completed) {
                sub->completed();
            }
        }
    }

    std::shared_ptr<State> m_state;
};

// A subject that remembers its latest value and hands it to each new subscriber at once.
template <class T>
class BehaviorSubject {
public:
    explicit BehaviorSubject(T initial) : m_value(std::move(initial)) {}

    [[nodiscard]] Disposable subscribe(typename Subject<T>::Handler handler)
    {
        handler(m_value);
        return m_subject.subscribe(std::move(handler));
    }
    void sendNext(const T& value)
    {
        m_value = value;
        m_subject.sendNext(value);
    }
    const T& value() const { return m_value; }

private:
    T m_value;
    Subject<T> m_subject;
};

} // namespace host
