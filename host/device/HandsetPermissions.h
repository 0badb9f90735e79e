#pragma once
// The privacy permissions of the simulated phone: each one's status, and the prompt whose scripted
// answer (the profile's) becomes the status the first time the application asks.
//
// What a prompt does to the application (it resigns active while the system's alert is up) is the
// Handset's to compose.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <array>

namespace host::device {

enum class PermissionKind { Microphone, Camera, Location, Bluetooth };

class HandsetPermissions {
public:
    explicit HandsetPermissions(const HandsetProfile& profile) : m_state(State{profile.permissions, {}}) {}

    int status(PermissionKind kind) const;
    // Asks: from "not determined" the scripted answer becomes the status and the prompt is counted.
    struct Answer {
        bool prompted = false;
        int status = kPermissionNotDetermined;
    };
    Answer ask(PermissionKind kind);
    int promptCount(PermissionKind kind) const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Permissions permissions;
        std::array<int, 4> prompts{};
    };
    Guarded<State> m_state;
};

} // namespace host::device
