/*
 * Keeps, under one mutex, a map from token to registration and a map from name to the last posted
 * state. A post records the state, copies the matching registrations while locked, then queues one
 * task per registration on that registration's queue. Each task holds only weak references, checks
 * under the lock that its token is still registered, and calls the handler outside the lock.
 */
#include "host/device/NotifyCenter.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

#include <vector>

namespace host::device {

NotifyCenter& NotifyCenter::shared() { return AppEnvironment::current().singleton<NotifyCenter>(); }

int NotifyCenter::registerDispatch(std::string name, DispatchQueue& queue, Handler handler)
{
    if (name.empty() || !handler)
        return 0;
    std::lock_guard lock(m_mutex);
    // Tokens start at 1 and only grow, so 0 is never a valid token and a cancelled token is never
    // handed out again.
    const int token = m_nextToken++;
    m_registrations[token] = Registration{std::move(name), &queue, std::make_shared<Handler>(std::move(handler))};
    return token;
}

std::optional<std::uint64_t> NotifyCenter::getState(int token) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_registrations.find(token);
    if (it == m_registrations.end())
        return std::nullopt;
    auto state = m_states.find(it->second.name);
    // A name that is registered but has never been posted reads as 0.
    return state == m_states.end() ? 0 : state->second;
}

bool NotifyCenter::cancel(int token)
{
    std::lock_guard lock(m_mutex);
    return m_registrations.erase(token) > 0;
}

void NotifyCenter::post(std::string_view name, std::uint64_t state)
{
    std::vector<std::pair<int, Registration>> targets;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_states.find(name);
        if (it == m_states.end())
            m_states.emplace(std::string(name), state);
        else
            it->second = state;
        // The state is stored before the handlers are queued, so a handler that calls getState
        // sees this post's value or a later one.
        for (const auto& [token, registration] : m_registrations)
            if (registration.name == name)
                targets.emplace_back(token, registration);
    }
    for (auto& target : targets) {
        // A named copy: clang before 16 cannot capture a structured binding.
        const auto token = target.first;
        auto& registration = target.second;
        std::weak_ptr<Handler> handler = registration.handler;
        std::weak_ptr<NotifyCenter> center = weak_from_this();
        registration.queue->async([center, token, handler] {
            // A token cancelled since the post hears nothing more.
            auto self = center.lock();
            if (!self)
                return;
            {
                std::lock_guard lock(self->m_mutex);
                if (!self->m_registrations.count(token))
                    return;
            }
            // The handler runs outside the lock, so it may call cancel, getState or post without
            // deadlocking.
            if (auto h = handler.lock())
                (*h)(token);
        });
    }
}

std::size_t NotifyCenter::registrationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations.size();
}

} // namespace host::device
