#pragma once
// The screen of the simulated phone: its geometry (the profile's) and its brightness, which the
// application changes and which is recorded, as the application leaves its traces on a real screen.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <vector>

namespace host::device {

class HandsetDisplay {
public:
    explicit HandsetDisplay(const HandsetProfile& profile);

    Screen screen() const;
    Size points() const;
    double scale() const;
    Size nativePixels() const;
    double brightness() const;
    // Clamped to 0..1 (NaN counts as 0) and recorded.
    void setBrightness(double value);
    std::vector<double> brightnessHistory() const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Screen screen;
        std::vector<double> brightnessHistory;
    };
    Guarded<State> m_state;
};

} // namespace host::device
