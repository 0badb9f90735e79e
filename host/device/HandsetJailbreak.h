#pragma once
// The jailbreak traces of the simulated phone. They live in the container's simulated root, made on
// first use, so that nothing outside the container is ever probed.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace host::device {

class HandsetJailbreak {
public:
    explicit HandsetJailbreak(const HandsetProfile& profile) : m_state(State{profile.jailbreak, false}) {}

    // The container's simulated root (made with the profile's traces on first use).
    std::filesystem::path simulatedRoot();
    // The place inside the simulated root of an absolute path of the phone; nothing for a path that
    // is not absolute or that would leave the root.
    std::optional<std::filesystem::path> pathInSimulatedRoot(std::string_view phonePath);
    bool forkAllowed() const;
    bool writableOutsideSandbox() const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Jailbreak traces;
        bool rootMade = false;
    };
    Guarded<State> m_state;
};

} // namespace host::device
