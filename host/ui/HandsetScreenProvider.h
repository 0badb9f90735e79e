#pragma once
// Screen metrics and brightness read from the simulated handset, so that screens lay out for the phone
// under inspection. The application installs it at start; tests that need a given phone install it too.
#include "host/ui/Screen.h"

namespace host::ui {

class HandsetScreenProvider final : public ScreenProvider {
public:
    ScreenMetrics metrics() const override;
    double brightness() const override;
    void setBrightness(double value) override;

    // Makes the main screen follow the current handset.
    static void install();
};

} // namespace host::ui
