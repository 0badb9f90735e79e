#pragma once
// The privacy permissions of the simulated phone: each one's status, and the prompt whose scripted
// answer (the profile's) becomes the status the first time the application asks.
//
// A prompt may also be held (tests and scenarios that answer it later, as a person would): the status
// stays "not determined" until settle() gives the answer, and the completions wait with it. Every
// prompt, held or not, is recorded in the order it came.
//
// What a prompt does to the application (it resigns active while the system's alert is up) is the
// Handset's to compose.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace host::device {

// LocalNetwork: what lets the application reach addresses of the network it is on (the gateway, a
// station on the same Wi-Fi); its prompt comes with the first packet to such an address.
enum class PermissionKind { Microphone, Camera, Location, Bluetooth, LocalNetwork };
inline constexpr std::size_t kPermissionKinds = 5;

class HandsetPermissions {
public:
    explicit HandsetPermissions(const HandsetProfile& profile) : m_state(initial(profile)) {}

    int status(PermissionKind kind) const;
    // Asks: from "not determined" the scripted answer becomes the status and the prompt is counted.
    struct Answer {
        bool prompted = false;
        bool held = false; // the prompt stays up until settle()
        int status = kPermissionNotDetermined;
    };
    // A held prompt keeps the completion (may be empty) until it is settled.
    Answer ask(PermissionKind kind, std::function<void(bool granted)> completion = {});
    int promptCount(PermissionKind kind) const;
    // The prompts in the order they were shown.
    std::vector<PermissionKind> promptOrder() const;

    // While on, prompts wait for settle(); switching it off leaves prompts already held waiting.
    void setHoldPrompts(bool hold);
    bool isHeld(PermissionKind kind) const;
    struct Settled {
        int status = kPermissionNotDetermined;
        std::vector<std::function<void(bool granted)>> completions;
    };
    // Answers a held prompt: granted gives the scripted answer when that grants (else authorised, or
    // when in use for the location), refused gives denied. Nothing when no prompt of the kind is held.
    std::optional<Settled> settle(PermissionKind kind, bool granted);

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Permissions permissions;
        std::array<int, kPermissionKinds> prompts{};
        std::vector<PermissionKind> order;
        bool hold = false;
        std::array<bool, kPermissionKinds> held{};
        std::array<std::vector<std::function<void(bool)>>, kPermissionKinds> waiting;
    };
    static State initial(const HandsetProfile& profile)
    {
        State state;
        state.permissions = profile.permissions;
        return state;
    }
    Guarded<State> m_state;
};

} // namespace host::device
