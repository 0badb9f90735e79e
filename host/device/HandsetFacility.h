#pragma once
// What the facilities of the simulated phone share: posting their events to the main queue, and
// changing their part of the profile by a fragment of the profile format.
#include "host/device/HandsetProfile.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Guarded.h"

#include <memory>
#include <utility>

namespace host::device {

// Events reach observers on a later turn of the main run loop, and only while the facility that
// posted them still exists (a replaced handset falls silent).
template <class Owner, class F>
void postMain(std::weak_ptr<Owner> owner, F&& f)
{
    DispatchQueue::main().async([owner = std::move(owner), f = std::forward<F>(f)]() mutable {
        if (auto self = owner.lock())
            f(*self);
    });
}

// Overlays patch on a facility's state in one step: put copies the state into a profile, the profile
// reader applies the patch (checking every field), take copies the result back. On error nothing changes.
template <class State, class Put, class Take>
ErrorOr<void> overlayPart(Guarded<State>& state, const nlohmann::json& patch, Put put, Take take)
{
    return state.with([&](State& s) -> ErrorOr<void> {
        HandsetProfile part;
        put(s, part);
        auto applied = part.overlay(patch);
        if (applied)
            take(part, s);
        return applied;
    });
}

} // namespace host::device
