#pragma once
// Named notifications, delivered synchronously on the posting thread in the order observers were added.
// An observer added during a dispatch is not called in that dispatch; one removed during it is not called
// afterwards. Observer tokens unregister on destruction, so an observer that is a member of its owner
// cannot outlive it.
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Notification {
    std::string name;
    const void* object = nullptr;
    nlohmann::json userInfo; // null when there is none
};

class NotificationCenter;

class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&&) noexcept = default;
    ObserverToken& operator=(ObserverToken&& other) noexcept
    {
        if (this != &other) {
            remove();
            m_entry = std::move(other.m_entry);
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { remove(); }

    void remove();
    bool isActive() const;

private:
    friend class NotificationCenter;
    struct Entry;
    explicit ObserverToken(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    std::shared_ptr<Entry> m_entry;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();

    // The default center of the current AppEnvironment.
    static NotificationCenter& defaultCenter();

    // name empty: every notification; object null: from any sender.
    [[nodiscard]] ObserverToken addObserver(std::string name, const void* object, Handler handler);
    [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler)
    {
        return addObserver(std::move(name), nullptr, std::move(handler));
    }

    void post(const Notification& notification);
    void post(std::string_view name, const void* object = nullptr, nlohmann::json userInfo = nullptr);

    std::size_t observerCount(std::string_view name) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace host
