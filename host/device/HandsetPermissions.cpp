#include "host/device/HandsetPermissions.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

namespace {

template <class P> // Permissions or const Permissions
auto& scriptOf(P& permissions, PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::Microphone: return permissions.microphone;
    case PermissionKind::Camera: return permissions.camera;
    case PermissionKind::Location: return permissions.location;
    case PermissionKind::Bluetooth: return permissions.bluetooth;
    }
    return permissions.microphone;
}

} // namespace

int HandsetPermissions::status(PermissionKind kind) const
{
    return m_state.with([kind](const State& s) { return scriptOf(s.permissions, kind).status; });
}

HandsetPermissions::Answer HandsetPermissions::ask(PermissionKind kind)
{
    return m_state.with([kind](State& s) {
        PermissionScript& script = scriptOf(s.permissions, kind);
        Answer answer;
        if (script.status == kPermissionNotDetermined) {
            ++s.prompts[static_cast<std::size_t>(kind)];
            script.status = script.answer;
            answer.prompted = true;
        }
        answer.status = script.status;
        return answer;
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
