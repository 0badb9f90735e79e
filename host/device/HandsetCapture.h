#pragma once
// The capture devices of the simulated phone: its cameras and the torch on the default video device
// (the first back camera), which changes only while the device is locked for configuration.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <vector>

namespace host::device {

class HandsetCapture {
public:
    explicit HandsetCapture(const HandsetProfile& profile) : m_state(State{profile.cameras, false, false}) {}

    std::vector<Camera> cameras() const;
    bool hasTorch() const;
    // Fails without a back camera or when the profile says the lock fails.
    bool lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;
    // Changes the torch only while the device is locked and has a torch; answers whether it did.
    bool setTorchOn(bool on);
    bool isTorchOn() const;
    // The application went to the background: the torch goes out, as the platform's does.
    void torchOut();

    void store(HandsetProfile& into) const { into.cameras = cameras(); }
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        std::vector<Camera> cameras;
        bool locked = false;
        bool torchOn = false;
    };
    Guarded<State> m_state;
};

} // namespace host::device
