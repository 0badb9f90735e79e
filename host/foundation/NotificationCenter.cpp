/*
 * Keeps observer entries in a shared State list guarded by a mutex. Each token owns its entry,
 * whose unregister closure holds the State only weakly, so a token can outlive its center and
 * still be removed. Posting copies the matching entries under the lock and calls the handlers
 * outside it. The active flag is checked just before each call, so handlers may add or remove
 * observers or post again.
 */
#include "host/foundation/NotificationCenter.h"

#include "host/foundation/AppEnvironment.h"

#include <algorithm>

namespace host {

struct ObserverToken::Entry {
    std::string name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;
    std::atomic<bool> active{true};
    std::function<void(Entry*)> unregister;
};

struct NotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Entry>> entries;
};

void ObserverToken::remove()
{
    if (!m_entry)
        return;
    // Clearing active first stops a dispatch that already holds this entry in its snapshot from
    // calling the handler afterwards.
    m_entry->active = false;
    // Moving the closure out makes a second remove do nothing, even while a snapshot still holds
    // the entry.
    if (auto unregister = std::move(m_entry->unregister))
        unregister(m_entry.get());
    m_entry.reset();
}

bool ObserverToken::isActive() const { return m_entry && m_entry->active; }

NotificationCenter::NotificationCenter() : m_state(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter()
{
    // Entries are only deactivated, not erased; tokens still holding them then report isActive
    // false, and their later unregister finds no State to lock.
    std::lock_guard lock(m_state->mutex);
    for (auto& entry : m_state->entries)
        entry->active = false;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    return AppEnvironment::current().singleton<NotificationCenter>();
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler)
{
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->name = std::move(name);
    entry->object = object;
    entry->handler = std::move(handler);
    std::weak_ptr<State> weakState = m_state;
    entry->unregister = [weakState](ObserverToken::Entry* raw) {
        auto state = weakState.lock();
        if (!state)
            return;
        std::lock_guard lock(state->mutex);
        std::erase_if(state->entries, [raw](const auto& e) { return e.get() == raw; });
    };
    {
        std::lock_guard lock(m_state->mutex);
        m_state->entries.push_back(entry);
    }
    return ObserverToken(std::move(entry));
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<ObserverToken::Entry>> snapshot;
    {
        std::lock_guard lock(m_state->mutex);
        snapshot.reserve(m_state->entries.size());
        for (const auto& entry : m_state->entries) {
            // An observer's empty name or null object matches any value of that field.
            if (!entry->name.empty() && entry->name != notification.name)
                continue;
            if (entry->object && entry->object != notification.object)
                continue;
            snapshot.push_back(entry);
        }
    }
    for (const auto& entry : snapshot) {
        if (entry->active)
            entry->handler(notification);
    }
}

void NotificationCenter::post(std::string_view name, const void* object, nlohmann::json userInfo)
{
    post(Notification{std::string(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount(std::string_view name) const
{
    std::lock_guard lock(m_state->mutex);
    // Counts active observers registered under exactly this name; wildcard observers with an empty
    // name are counted only when name is empty.
    return static_cast<std::size_t>(std::count_if(m_state->entries.begin(), m_state->entries.end(),
                                                  [&](const auto& e) { return e->active && e->name == name; }));
}

} // namespace host
