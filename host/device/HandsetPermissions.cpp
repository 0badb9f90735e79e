/*
 * Implements the permission prompts over one guarded state: the scripted permissions, per-kind
 * prompt counts, held flags, waiting completions and the order in which prompts came. ask either
 * joins a held prompt, opens a new one, or reports the current status. settle closes a held prompt
 * and returns its completions for the caller to run. store and overlay copy the permissions to and
 * from a profile.
 */
#include "host/device/HandsetPermissions.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

namespace {

// Returns a reference to the kind's script, const when the permissions are const. The line after
// the switch is reached only for a value outside the five enumerators.
template <class P> // Permissions or const Permissions
auto& scriptOf(P& permissions, PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::Microphone: return permissions.microphone;
    case PermissionKind::Camera: return permissions.camera;
    case PermissionKind::Location: return permissions.location;
    case PermissionKind::Bluetooth: return permissions.bluetooth;
    case PermissionKind::LocalNetwork: return permissions.localNetwork;
    }
    return permissions.microphone;
}

} // namespace

int HandsetPermissions::status(PermissionKind kind) const
{
    return m_state.with([kind](const State& s) { return scriptOf(s.permissions, kind).status; });
}

HandsetPermissions::Answer HandsetPermissions::ask(PermissionKind kind, std::function<void(bool)> completion)
{
    return m_state.with([kind, &completion](State& s) {
        // The kind's enumerator value indexes prompts, held and waiting; the five enumerators give
        // 0 to 4.
        const auto index = static_cast<std::size_t>(kind);
        PermissionScript& script = scriptOf(s.permissions, kind);
        Answer answer;
        if (s.held[index]) {
            // The alert is already up: the second asker waits for the same answer (a packet that raised
            // nothing has nobody to tell, and a pinger sends many while the alert is up).
            if (completion)
                s.waiting[index].push_back(std::move(completion));
            answer.held = true;
            answer.status = script.status;
            return answer;
        }
        // Only a status of not determined counts as a prompt. Any other status is returned as it
        // is, with prompted false and nothing recorded.
        if (script.status == kPermissionNotDetermined) {
            ++s.prompts[index];
            s.order.push_back(kind);
            answer.prompted = true;
            if (s.hold) {
                s.held[index] = true;
                s.waiting[index].push_back(std::move(completion));
                answer.held = true;
                answer.status = script.status;
                return answer;
            }
            // When not held, the scripted answer becomes the status at once, so a second ask finds
            // it determined and prompts no more.
            script.status = script.answer;
        }
        answer.status = script.status;
        return answer;
    });
}

std::vector<PermissionKind> HandsetPermissions::promptOrder() const
{
    return m_state.with([](const State& s) { return s.order; });
}

void HandsetPermissions::setHoldPrompts(bool hold)
{
    m_state.with([hold](State& s) { s.hold = hold; });
}

bool HandsetPermissions::isHeld(PermissionKind kind) const
{
    return m_state.with([kind](const State& s) { return s.held[static_cast<std::size_t>(kind)]; });
}

std::optional<HandsetPermissions::Settled> HandsetPermissions::settle(PermissionKind kind, bool granted)
{
    return m_state.with([kind, granted](State& s) -> std::optional<Settled> {
        const auto index = static_cast<std::size_t>(kind);
        if (!s.held[index])
            return std::nullopt;
        PermissionScript& script = scriptOf(s.permissions, kind);
        const int grant = kind == PermissionKind::Location ? kLocationAuthorizedWhenInUse : kPermissionAuthorized;
        // A microphone scripted as denied and settled with granted true becomes
        // kPermissionAuthorized; one scripted as authorised keeps that answer. For location, any
        // scripted answer from kLocationAuthorizedAlways up is kept, and a lower one becomes
        // kLocationAuthorizedWhenInUse.
        const bool scriptedGrant = kind == PermissionKind::Location ? script.answer >= kLocationAuthorizedAlways
                                                                      : script.answer == kPermissionAuthorized;
        script.status = granted ? (scriptedGrant ? script.answer : grant) : kPermissionDenied;
        s.held[index] = false;
        Settled settled;
        settled.status = script.status;
        // The completions are moved out and the slot cleared, so the next held prompt of this kind
        // starts with none.
        settled.completions = std::move(s.waiting[index]);
        s.waiting[index].clear();
        return settled;
    });
}

int HandsetPermissions::promptCount(PermissionKind kind) const
{
    return m_state.with([kind](const State& s) { return s.prompts[static_cast<std::size_t>(kind)]; });
}

void HandsetPermissions::store(HandsetProfile& into) const
{
    into.permissions = m_state.with([](const State& s) { return s.permissions; });
}

ErrorOr<void> HandsetPermissions::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.permissions = s.permissions; },
        [](const HandsetProfile& p, State& s) { s.permissions = p.permissions; });
}

} // namespace host::device
